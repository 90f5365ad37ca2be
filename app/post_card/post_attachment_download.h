#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace halvio {

// An attached file is never opened in place: it is saved to the downloads folder, and only once
// the reader agrees (a program with a stronger warning).
class PostAttachmentDownload {
public:
    // Asks on `card`; `download` starts the download while the card is there, false when it
    // cannot.
    static QCoro::Task<> ask(QWidget* card, QString address, QString fileName,
                             std::function<bool(const QUrl&, const QString&)> download);
};

} // namespace halvio
