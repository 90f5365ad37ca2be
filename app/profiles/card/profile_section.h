#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;

namespace halvio {

// One collapsible card of the about tab: an icon and a bold title over its rows. Children that
// are empty boxes (zero width or height) are dropped; with none left the section shows nothing.
class ProfileSection : public QWidget {
    Q_OBJECT
public:
    ProfileSection(const QString& title, const QString& icon, QList<QWidget*> children,
                   bool initiallyExpanded, QWidget* parent = nullptr);

    // A child that stands for nothing.
    static QWidget* emptyBox();
    static bool isEmptyBox(const QWidget* widget);

    const QString& title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The children kept, in order.
    const QList<QWidget*>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_expanded = false;
    QWidget* m_body = nullptr;
    QToolButton* m_header = nullptr;
    QList<QWidget*> m_rows;
};

} // namespace halvio
