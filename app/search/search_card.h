#pragma once

#include <QPushButton>
#include <QString>

class QToolButton;

namespace halvio {

// One hit as the search pages show it: the kind's icon (a person's round picture instead when
// the hit names one), a bold first line with the verified marks, up to two lines under it and
// the kind's label. The whole card is one button.
class SearchCard : public QPushButton {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        QString subtitle;
        QString icon = QStringLiteral("search");
        QString typeLabel;
        bool isVerified = false;
        bool isGoldVerified = false;
        QString avatarUrl = {};
        QString avatarName = {};
        // The search that found the hit: the words of the title and subtitle it matches are
        // marked.
        QString query = {};
    };

    explicit SearchCard(const Fields& fields, QWidget* parent = nullptr);

    // As tall as its lines need (at least 56), not a push button's one line.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text a card shows under its title: line breaks as spaces, at most 100 characters
    // and "...".
    static QString excerpt(const QString& text);
    // Whether the card shows a round picture in place of the icon.
    static bool showsAvatar(const Fields& fields);
    // The close mark that takes one history entry out, named `objectName`.
    static QToolButton* removeMark(const QString& objectName, QWidget* parent);
};

} // namespace halvio
