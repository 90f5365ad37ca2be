#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace halvio {

class LoadingSpinner;

// The page behind "/reset": completes a sign-in or password-recovery link and moves on to "/",
// or explains why it could not and offers the way back to the login screen. Only the code of a
// sign-in flow this installation started is accepted; tokens carried in a link are refused.
class ResetHandler : public QWidget {
    Q_OBJECT
public:
    // `query`: the link's parameters (the "/reset" location's query).
    explicit ResetHandler(QHash<QString, QString> query = {}, QWidget* parent = nullptr);

    QString message() const { return _message; }
    bool busy() const { return _busy; }
    bool succeeded() const { return _message.contains(QStringLiteral("نجاح")); }

Q_SIGNALS:
    void stateChanged();
    void processingFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _process();
    QCoro::Task<bool> _exchange(const QString& credential, bool recovery, QString* error);
    void _setState(const QString& message, bool busy);
    void _succeed(bool recovery);
    void _render();

    QHash<QString, QString> _query;
    QString _message;
    bool _busy = true;
    bool _started = false;

    QStackedWidget* _indicator;
    LoadingSpinner* _spinner;
    QLabel* _icon;
    QLabel* _text;
    QPushButton* _backButton;
};

} // namespace halvio
