#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QBoxLayout;
class QDateTime;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace halvio {

// The pieces every notes screen shares: its bar, its messages and its small labels.
namespace NotesUi {

inline const QColor kAmber{0xFF, 0xC1, 0x07};
inline const QColor kPurple{0x67, 0x3A, 0xB7};

// A bar with a back button (object name `name` + "_back") and the title; returns its row so a
// screen adds its own buttons at the end.
// `iconColour` invalid: the theme's icon colour.
QHBoxLayout* topBar(QWidget* page, const QString& title, const QString& name,
                    QLabel** titleLabel = nullptr, const QColor& iconColour = {});
QToolButton* barButton(QWidget* parent, const QString& icon, const QString& tooltip,
                       const QString& objectName, const QColor& iconColour = {});
// Green or red, four seconds, only while `context` is shown.
void success(QWidget* context, const QString& text);
void failure(QWidget* context, const QString& text);
// An error's text as a screen shows it: every "Exception: " removed.
QString shownError(const QString& text);
QLabel* icon(QWidget* parent, const QString& name, const QColor& colour, int size);
QLabel* text(QWidget* parent, const QString& value, int pixelSize, bool bold = false);
// A figure over its caption, with its icon: the counts bars and the statistics card.
QWidget* figure(QWidget* parent, const QString& iconName, int value, const QString& caption,
                const QColor& colour);
// "#" before each tag, as every screen shows tags.
QString tagText(const QString& tag);
// Two digits each: "09:05".
QString clock(const QDateTime& time);

} // namespace NotesUi

} // namespace halvio
