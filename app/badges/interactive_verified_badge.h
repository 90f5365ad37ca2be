#pragma once

#include <QString>
#include <QWidget>

namespace halvio {

// The blue verification mark beside a person's name: a tooltip naming the person, and a tap
// opens a dialog about the mark that leads to the verification screen.
class InteractiveVerifiedBadge : public QWidget {
    Q_OBJECT
public:
    InteractiveVerifiedBadge(int size, const QString& displayName, const QString& userId,
                             QWidget* parent = nullptr);

    bool isGold() const { return m_gold; }
    QString userId() const { return m_userId; }
    QSize sizeHint() const override { return {m_size, m_size}; }
    QString _getTooltipMessage() const;
    // Opens the dialog (what a tap does); returns its content widget.
    QWidget* _showVerificationInfo();

protected:
    InteractiveVerifiedBadge(int size, const QString& displayName, const QString& userId, bool gold,
                             QWidget* parent);
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _buildRequirement(const QString& text, const QString& tag, QWidget* parent) const;
    void _navigateToVerificationPage();

    int m_size;
    QString m_displayName;
    QString m_userId;
    bool m_gold;
};

} // namespace halvio
