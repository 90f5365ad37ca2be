#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace halvio {

// Opens addresses typed by a profile's owner (bio, website, social links) outside the
// application: only http and https, and only after the viewer saw the full address and agreed.
class ProfileLinkOpener {
public:
    using SystemOpener = std::function<bool(const QUrl&)>;

    // Failures are told in a snack bar over `context` unless `quiet`.
    static QCoro::Task<> launch(QWidget* context, QString address, bool quiet);
    // Tests record what would open; empty: the system's opener.
    static void setSystemOpener(SystemOpener opener);
    static const QString& refusedText();
};

} // namespace halvio
