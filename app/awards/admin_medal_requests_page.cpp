/*
 * Lists pending medal requests and lets an administrator approve or reject them. _load fetches the
 * rows and rebuild turns the current state into a spinner, an empty notice or a column of cards. A
 * card's buttons lead to _approve or, by way of a dialog, to _reject and rejectWith; both routes
 * meet in decide, which runs the request, reports the outcome and reloads the list after a
 * success. m_decision is shared by all cards, so the page takes one decision at a time.
 */
#include "app/awards/admin_medal_requests_page.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// An opaque colour with red 183, green 28 and blue 28, used for the spinner and for error
// messages.
const QColor kAdminRed(0xB71C1C);
} // namespace

AdminMedalRequestsPage::AdminMedalRequestsPage(AwardsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_api(api) {
    // rebuild puts its content into m_body, so the scaffold has to exist first.
    m_body = AwardsUi::scaffold(this, u"طلبات الميداليات"_s, u"adminMedalRequestsPage"_s);
    rebuild();
    spawn(_load(), u"medal requests"_s);
}

// A failed fetch leaves `rows` empty, so the old list is replaced by the empty notice and the
// error appears in a snack bar. The loaded signal is sent in both cases and does not by itself
// mean success.
QCoro::Task<> AdminMedalRequestsPage::_load() {
    QPointer self{this};
    m_loading = true;
    rebuild();
    QList<QJsonObject> rows;
    QString error;
    try {
        rows = co_await m_api.fetchPendingMedalRequests();
    } catch (const std::exception& e) {
        error = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    m_rows = rows;
    m_loading = false;
    rebuild();
    if (!error.isEmpty())
        AwardsUi::snack(this, u"خطأ في جلب طلبات الميداليات: "_s + error, kAdminRed);
    Q_EMIT loaded();
}

QCoro::Task<> AdminMedalRequestsPage::_approve(qint64 requestId) {
    // While a decision is under way, a click on any card is dropped without a message or a signal.
    if (m_decision.isRunning())
        co_return;
    // The closure holds the API pointer and the id, not the page, so the request does not depend
    // on the page staying alive.
    AwardsApi* api = &m_api;
    std::function<QCoro::Task<>()> start = [api, requestId] {
        return api->approveMedalRequest(requestId);
    };
    co_await decide(std::move(start), u"تمت الموافقة"_s, u"حدث خطأ أثناء الموافقة: "_s);
}

// The parameters are taken by value because a coroutine keeps its own copies across a wait, while
// references could dangle. A failure leaves the rows and their buttons in place for another try.
// After a success the list is reloaded before decided is sent, and that second wait is why self is
// tested again.
QCoro::Task<> AdminMedalRequestsPage::decide(std::function<QCoro::Task<>()> start, QString done,
                                             QString failure) {
    QPointer self{this};
    QCoro::Task<> flight = m_decision.run(start);
    QString error;
    try {
        co_await std::move(flight);
    } catch (const std::exception& e) {
        error = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    if (error.isEmpty()) {
        AwardsUi::snack(this, done);
        co_await _load();
    } else {
        AwardsUi::snack(this, failure + error, kAdminRed);
    }
    if (self)
        Q_EMIT decided(error.isEmpty());
}

QCoro::Task<> AdminMedalRequestsPage::_reject(qint64 requestId) {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"rejectDialog"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 16);
    col->addWidget(AwardsUi::label(u"سبب الرفض (اختياري)"_s, content, 16, true));
    auto* field = new QLineEdit(content);
    field->setObjectName(u"rejectReason"_s);
    field->setPlaceholderText(u"اكتب سبب الرفض"_s);
    col->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(u"إلغاء"_s, content);
    cancel->setObjectName(u"rejectCancel"_s);
    auto* yes = new QPushButton(u"رفض"_s, content);
    yes->setObjectName(u"rejectConfirm"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(yes);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, content, [content] { closeDialog(content, false); });
    // The text is read at the moment of the click. An empty field still gives a QString, so
    // confirming without a reason counts as a rejection and not as a cancel.
    connect(yes, &QPushButton::clicked, content,
            [content, field] { closeDialog(content, field->text()); });
    const PageResult answer = showDialog(this, content);
    const QVariant result = co_await answer;
    // Only the reject button answers with text; cancel and a dismissal send nothing.
    if (!self || result.typeId() != QMetaType::QString)
        co_return;
    co_await rejectWith(requestId, result.toString());
}

QCoro::Task<> AdminMedalRequestsPage::rejectWith(qint64 requestId, QString typed) {
    // Tested here and not before the dialog, since another decision may have started while it was
    // open.
    if (m_decision.isRunning())
        co_return;
    QPointer self{this};
    std::optional<QString> reason;
    try {
        // rejectionReason may throw on the typed text; then nothing is sent to the backend and
        // decided(false) tells listeners that the attempt is over.
        reason = AwardsApi::rejectionReason(typed);
    } catch (const std::exception& e) {
        AwardsUi::snack(this, ErrorUtils::userFriendlyMessage(e), kAdminRed);
        Q_EMIT decided(false);
        co_return;
    }
    AwardsApi* api = &m_api;
    std::function<QCoro::Task<>()> start = [api, requestId, reason] {
        return api->rejectMedalRequest(requestId, reason);
    };
    co_await decide(std::move(start), u"تم رفض الطلب"_s, u"حدث خطأ أثناء الرفض: "_s);
}

// m_content is the one widget that changes with the state, and each branch below must set it so
// that the next call can remove it. deleteLater postpones the deletion, because this can run
// inside the click of a button that belongs to the old content.
void AdminMedalRequestsPage::rebuild() {
    if (m_content) {
        m_body->removeWidget(m_content);
        // Out of the tree at once: a look-up meanwhile finds only the new content.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    if (m_loading) {
        m_content = new LoadingSpinner(32, kAdminRed, 3, this);
        m_body->addWidget(m_content, 1, Qt::AlignCenter);
        return;
    }
    if (m_rows.isEmpty()) {
        auto* empty = AwardsUi::label(u"لا توجد طلبات قيد الانتظار"_s, this, 15, false,
                                      AppTheme::getTextSecondaryColor(this));
        empty->setObjectName(u"medalRequestsEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_content = empty;
        m_body->addWidget(m_content, 1);
        return;
    }
    QVBoxLayout* col = nullptr;
    QScrollArea* area = AwardsUi::scroll(this, &col);
    col->setSpacing(8);
    for (const QJsonObject& row : m_rows)
        col->addWidget(rowCard(row, area->widget()));
    // The stretch takes up the spare height, so a few cards stay at the top instead of spreading
    // out.
    col->addStretch();
    m_content = area;
    m_body->addWidget(m_content, 1);
}

QWidget* AdminMedalRequestsPage::rowCard(const QJsonObject& row, QWidget* parent) {
    // The id passes through a double, which is exact for whole numbers up to 2^53, or
    // 9007199254740992. A missing or non-numeric value gives 0.
    const qint64 id = qint64(row.value(u"id"_s).toDouble());
    // If the joined profile or medal is null or absent, toObject gives an empty object and the
    // lookups below yield empty texts.
    const QJsonObject profile = row.value(u"profiles"_s).toObject();
    const QJsonObject medal = row.value(u"medals"_s).toObject();
    QFrame* card = AwardsUi::card(parent, u"medalRequestRow"_s);
    card->setProperty("requestId", id);
    auto* col = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    const QString avatar = profile.value(u"avatar_url"_s).toString();
    if (avatar.isEmpty()) {
        auto* picture = new QLabel(card);
        picture->setObjectName(u"medalRequestPerson"_s);
        picture->setFixedSize(40, 40);
        picture->setPixmap(Icons::pixmap(u"person"_s, Qt::gray, 40, devicePixelRatioF()));
        top->addWidget(picture);
    } else {
        auto* picture = new NetworkImage(QUrl(avatar), card);
        picture->setCircle(true);
        picture->setFixedSize(40, 40);
        top->addWidget(picture);
    }
    const QString name = profile.value(u"name"_s).toString();
    // A profile without a name is shown by its user id, so the card still tells whose request it
    // is.
    auto* who =
        AwardsUi::label(name.isEmpty() ? row.value(u"user_id"_s).toString() : name, card, 14, true);
    who->setObjectName(u"medalRequestName"_s);
    top->addWidget(who, 1);
    auto* what = AwardsUi::label(medal.value(u"name"_s).toString(), card, 14, true);
    what->setObjectName(u"medalRequestMedal"_s);
    top->addWidget(what);
    col->addLayout(top);
    const QString notes = row.value(u"notes"_s).toString();
    if (!notes.isEmpty())
        col->addWidget(AwardsUi::label(notes, card, 13));
    auto* buttons = new QHBoxLayout;
    auto* approve = new QPushButton(u"موافقة"_s, card);
    approve->setObjectName(u"medalApprove"_s);
    auto* reject = new QPushButton(u"رفض"_s, card);
    reject->setObjectName(u"medalReject"_s);
    reject->setFlat(true);
    buttons->addWidget(approve);
    buttons->addWidget(reject);
    buttons->addStretch();
    col->addLayout(buttons);
    // The handlers copy the id, since the card and its row may be replaced by a reload before the
    // request ends.
    connect(approve, &QPushButton::clicked, this,
            [this, id] { spawn(_approve(id), u"approve medal"_s); });
    connect(reject, &QPushButton::clicked, this,
            [this, id] { spawn(_reject(id), u"reject medal"_s); });
    return card;
}

} // namespace halvio
