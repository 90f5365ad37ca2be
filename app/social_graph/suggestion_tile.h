#pragma once

#include "app/social_graph/directory_user.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace halvio {

class ButtonSpinner;

class FollowRequestService;

// One person of the suggestions strip: picture, name with badges, shared followers or join
// date, a follow button and a close control. Following runs here; dismissing is the card's.
class SuggestionTile : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 200;

    struct Options {
        FollowRequestService* follows = nullptr; // required: the root's
        std::function<void()> playFollowSound;   // unset: silent
        QDateTime now;                           // invalid: the clock's
    };

    SuggestionTile(DirectoryUser entry, Options options, QWidget* parent = nullptr);

    const DirectoryUser& entry() const { return m_entry; }
    bool isRequestRunning() const { return m_requestRunning; }
    bool isDismissing() const { return m_dismissing; }
    // While set, the close control takes no tap.
    void setDismissing(bool dismissing);
    // The follow button's label now.
    QString followLabel() const;

Q_SIGNALS:
    void closeRequested(const QString& userId);
    // The backend took the request: the entry now counts as followed.
    void followed(const QString& userId);
    void profileRequested(const QString& userId, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _follow();
    void refreshFollowButton();
    FollowRequestService& follows() const;

    DirectoryUser m_entry;
    Options m_options;
    bool m_requestRunning = false;
    bool m_dismissing = false;
    QToolButton* m_close = nullptr;
    QPushButton* m_follow = nullptr;
    ButtonSpinner* m_followSpinner = nullptr;
    QWidget* m_band = nullptr;
};

} // namespace halvio
