#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace halvio {

// A user's name on one line with the verification badges and an optional "more" button that
// opens the user's badges popup; as narrow as its content.
class UsernameWithActions : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool verified = false;
        bool gold = false;
        int badgeSize = 14;
        bool compact = false;
        bool showMore = true;
        // The name's font; the widget's own when absent.
        std::optional<QFont> nameFont;
    };

    UsernameWithActions(const QString& displayName, const QString& userId, Options options,
                        QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    QToolButton* moreButton() const { return m_more; }

private:
    QString m_displayName;
    QString m_userId;
    QLabel* m_name;
    QToolButton* m_more = nullptr;
};

} // namespace halvio
