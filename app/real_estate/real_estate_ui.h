#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace halvio {

struct RealEstateContext;
struct RealEstateProperty;

// The small pieces the real-estate screens share.
namespace real_estate_ui {

// A top bar with a back button (object name `backName`, ending in "back") and a bold title.
QWidget* appBar(QWidget* page, const QString& title, const QString& backName);
QLabel* heading(const QString& text, QWidget* parent, int pixelSize = 16);
// A listing's price as a label shows it: read from the right in every currency.
QString shownPrice(const RealEstateProperty& listing);
// A checkable chip.
QPushButton* chip(const QString& text, const QString& objectName, QWidget* parent);
// Opens the address through the context's opener, or says in Arabic that it cannot.
void openLink(const RealEstateContext& context, QWidget* from, const QUrl& url);
void success(QWidget* from, const QString& text);
void failure(QWidget* from, const QString& text);
void info(QWidget* from, const QString& text);
// A field's text trimmed; none when that leaves nothing.
std::optional<QString> textOrNone(const QLineEdit* edit);
// The text of a caught error as the user reads it.
QString errorMessage();

} // namespace real_estate_ui

} // namespace halvio
