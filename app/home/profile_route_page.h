#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace halvio {

class HomeApi;

// The page of "/:username": looks the user name up in `profiles` and shows the profile, or the
// user-not-found page for reserved words and names that match no row.
class ProfileRoutePage : public QWidget {
    Q_OBJECT
public:
    // Builds the profile page of the user found (id, the name looked up).
    using ProfileBuilder = std::function<QWidget*(const QString& userId, const QString& name)>;

    // `api`: the root's shell calls, which look the name up.
    ProfileRoutePage(const QString& username, HomeApi& api, ProfileBuilder profilePage,
                     QWidget* parent = nullptr);

    QString username() const { return m_username; }
    // The id found for the name; empty while loading or when there is none.
    QString userId() const { return m_userId; }
    bool finished() const { return m_finished; }

Q_SIGNALS:
    void lookupFinished(bool found);

private:
    QCoro::Task<> _lookUp();
    void _show(QWidget* page);

    QString m_username;
    HomeApi& m_api;
    ProfileBuilder m_profilePage;
    QString m_userId;
    bool m_finished = false;
    QStackedLayout* m_stack;
};

} // namespace halvio
