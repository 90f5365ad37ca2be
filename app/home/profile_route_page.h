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

    QString username() const { return _username; }
    // The id found for the name; empty while loading or when there is none.
    QString userId() const { return _userId; }
    bool finished() const { return _finished; }

Q_SIGNALS:
    void lookupFinished(bool found);

private:
    QCoro::Task<> _lookUp();
    void _show(QWidget* page);

    QString _username;
    QString _userId;
    bool _finished = false;
    QStackedLayout* _stack;
};

} // namespace halvio
