#pragma once

#include "app/awards/user_stats.h"

#include <QFrame>

#include <functional>

class QPushButton;

namespace halvio {

// The blue tab's card: the followers condition with its bar, the verification criteria and the
// request button (off while the condition is unmet or no action is given).
class VerificationProgressWidget : public QFrame {
    Q_OBJECT
public:
    VerificationProgressWidget(const UserStats& stats, std::function<void()> onRequest,
                               QWidget* parent = nullptr);
    QPushButton* requestButton() const { return m_button; }
    // "99%" for 9,999 followers.
    static QString percentText(const UserStats& stats);

private:
    QWidget* _buildRequirementCard(const QColor& accent, qint64 count, bool met,
                                   const QString& message, double progress);
    QWidget* _buildCriteriaItem(const QString& title, const QString& description,
                                const QString& icon);

    QPushButton* m_button = nullptr;
};

} // namespace halvio
