#pragma once

#include "app/social_graph/follow_button_look.h"
#include "platform/async/generation.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QString>

class QVariantAnimation;

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class FollowRequestService;
class SoundService;

// The small button that shows the signed-in user's follow relation to one user and changes it
// with one tap. It reads its status itself when created and after every successful command;
// it hides itself on the user's own profile, signed out, and when the status is unreadable.
class FollowButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Options {
        FollowRequestService* follows = nullptr; // required: the root's
        SoundService* sounds = nullptr;          // null: the process's sounds
        int height = 24;
        int fontSize = 12;
    };

    FollowButton(const QString& targetUserId, const QString& targetName, Options options,
                 QWidget* parent = nullptr);

    const QString& status() const { return m_status; }
    bool isBusy() const { return m_busy; }
    const QString& targetUserId() const { return m_targetId; }
    // Whether a tap is taken now.
    bool isButtonEnabled() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A command ended (after its status check), successfully or not.
    void commandFinished(bool success);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _checkFollowStatus();
    QCoro::Task<> _toggleFollow();
    void setStatus(const QString& status);
    void setBusy(bool busy);
    FollowRequestService& follows() const;
    SoundService& sounds() const;

    QString m_targetId;
    QString m_targetName;
    Options m_options;
    QString m_status = QStringLiteral("not_following");
    Generation m_checks;
    bool m_busy = false;
    QVariantAnimation* m_glow = nullptr;
};

} // namespace halvio
