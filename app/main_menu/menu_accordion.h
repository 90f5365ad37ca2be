#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace halvio {

class MenuEntryRow;

// A main-menu heading that opens and closes the entries under it.
class MenuAccordion : public QFrame {
    Q_OBJECT
public:
    MenuAccordion(const QPixmap& icon, const QString& title, const QString& subtitle,
                  QWidget* parent = nullptr);

    // Entries are separated by dividers when `dividers` is set.
    void addEntry(QWidget* entry, bool dividers = false);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    MenuEntryRow* header() const { return m_header; }
    QWidget* body() const { return m_body; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    MenuEntryRow* m_header;
    QWidget* m_body;
    QVBoxLayout* m_entries;
    bool m_expanded = false;
};

} // namespace halvio
