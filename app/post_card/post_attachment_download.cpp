/*
 * Runs the question that precedes saving an attached file. The address is checked first, the
 * reader is asked next, and only a yes calls the download callback passed in by the caller.
 */
#include "app/post_card/post_attachment_download.h"

#include "app/post_card/post_card_rules.h"
#include "platform/ui/confirm.h"
#include "platform/ui/snack_bar.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<>
PostAttachmentDownload::ask(QWidget* card, QString address, QString fileName,
                            std::function<bool(const QUrl&, const QString&)> download) {
    QPointer self{card};
    const auto url = PostCardRules::safeExternalUrl(address);
    // A mailto address passes the general link check but names no file to save.
    if (!url || url->scheme() == u"mailto"_s) {
        showSnackBar(card, u"لا يمكن فتح الملف"_s);
        co_return;
    }
    const bool program = PostCardRules::isExecutableAttachment(fileName);
    ConfirmOptions question;
    if (program) {
        question.title = u"تنزيل ملف تنفيذي"_s;
        question.message = u"قد يشغّل هذا الملف برامج على جهازك. سيُحفظ في مجلد التنزيلات دون "
                           u"أن يُفتح. هل تريد تنزيله؟"_s;
    } else {
        question.title = u"تنزيل الملف"_s;
        question.message =
            u"سيُحفظ الملف «%1» في مجلد التنزيلات دون أن يُفتح. هل تريد تنزيله؟"_s.arg(fileName);
    }
    question.confirmText = u"تنزيل"_s;
    // Prefix of the three object names: a program gives "executableQuestion", "executableDownload"
    // and "executableCancel".
    const QString asked = program ? u"executable"_s : u"attachment"_s;
    question.objectName = asked + u"Question"_s;
    question.confirmObjectName = asked + u"Download"_s;
    question.cancelObjectName = asked + u"Cancel"_s;
    auto asking = confirm(card, question);
    const bool agreed = co_await std::move(asking);
    // The card may be deleted while the question is open; the callback, which may use the card, is
    // then not called.
    if (!self || !agreed)
        co_return;
    // True means that the download was started, not that it has finished.
    if (!download(*url, fileName)) {
        showSnackBar(self, u"لا يمكن فتح الملف"_s);
        co_return;
    }
    showSnackBar(self, u"جاري تنزيل الملف إلى مجلد التنزيلات"_s);
}

} // namespace halvio
