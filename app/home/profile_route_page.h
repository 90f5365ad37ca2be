#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace halvio {

// The page of "/:username": looks the user name up in `profiles` and shows the profile, or the
// user-not-found page for reserved words and names that match no row.
class ProfileRoutePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfileRoutePage(const QString& username, QWidget* parent = nullptr);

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
    QString m_userId;
    bool m_finished = false;
    QStackedLayout* m_stack;
};

} // namespace halvio
