#pragma once

#include <QString>
#include <QWidget>

namespace halvio {

// The blue verification mark beside a name; a tap tells what it means in a small dialog.
class InteractiveVerifiedBadge : public QWidget {
    Q_OBJECT
public:
    InteractiveVerifiedBadge(int size, const QString& displayName, const QString& userId,
                             QWidget* parent = nullptr);

    bool isGold() const { return m_gold; }
    QString userId() const { return m_userId; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    InteractiveVerifiedBadge(int size, const QString& displayName, const QString& userId, bool gold,
                             QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showInfo();

    int m_size;
    QString m_displayName;
    QString m_userId;
    bool m_gold;
};

} // namespace halvio
