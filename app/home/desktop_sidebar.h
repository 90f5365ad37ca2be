#pragma once

#include <QWidget>

#include <QList>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;

namespace halvio {

// The desktop page sidebar: one entry per page a user can pick, reporting the page index, and
// the entry of the user's own profile. Its colours follow the theme in effect.
class DesktopSidebar : public QWidget {
    Q_OBJECT

public:
    // `currentUser`: who the profile entry opens (the root's signed-in user).
    explicit DesktopSidebar(std::function<std::optional<QString>()> currentUser,
                            QWidget* parent = nullptr);

    // Highlights the entry of `index`; no entry is highlighted for pages it does not list.
    void setCurrentIndex(int index);
    int currentIndex() const;

Q_SIGNALS:
    void indexSelected(int index);
    // The profile entry with a signed-in user; nothing is sent without one.
    void profileRequested(const QString& userId);

private:
    void applyTheme();

    QButtonGroup* m_group = nullptr;
    std::function<std::optional<QString>()> m_currentUser;
    QList<QLabel*> m_icons; // one per entry, in the entries' order
};

} // namespace halvio
