/*
 * Shows a sheet with a short preview of one space and a button for each way of passing it on. The
 * copy and external buttons build a link with webLink and hand it to the handlers in
 * m_services.share, while the feed button posts the text of feedPostText through the posts
 * service. An action that reports its result on the window fetches that window first, then pops
 * the sheet, then shows the message.
 */
#include "app/spaces/share_space_sheet.h"

#include "app/core/route_table.h"
#include "app/posts/post_create_api.h"
#include "app/share/share_services.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The sheet keeps its own copy of the space but only a reference to the services, which must
// therefore outlive it.
ShareSpaceSheet::ShareSpaceSheet(const Space& space, SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_services(services) {
    setObjectName(u"shareSpaceSheet"_s);
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(SpaceUi::label(u"مشاركة المساحة"_s, this, true), 1);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(u"shareSpaceClose"_s);
    closeButton->setIcon(Icons::icon(u"close"_s));
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    head->addWidget(closeButton);
    column->addLayout(head);

    auto* preview = new QHBoxLayout;
    preview->addWidget(SpaceUi::roundPicture(space.avatar(), 48, u"dashboard"_s, this));
    auto* names = new QVBoxLayout;
    names->addWidget(SpaceUi::label(space.name, this, true));
    names->addWidget(
        SpaceUi::label(QString::number(space.followersCount) + u" متابع"_s, this, false, true));
    preview->addLayout(names, 1);
    column->addLayout(preview);

    // Adds one flat button with a title and a second line. The sheet is the context of the
    // connection, so run is not called once the sheet is destroyed and may capture this.
    const auto option = [this, column](const QString& icon, const QString& title,
                                       const QString& line, const QString& name,
                                       std::function<void()> run) {
        auto* b = new QPushButton(Icons::icon(icon, QColor(0x1E, 0x88, 0xE5)),
                                  title + u"\n"_s + line, this);
        b->setObjectName(name);
        b->setFlat(true);
        b->setStyleSheet(u"QPushButton{text-align:right;padding:8px;}"_s);
        connect(b, &QPushButton::clicked, this, std::move(run));
        column->addWidget(b);
    };
    column->addWidget(SpaceUi::label(u"مشاركة داخل التطبيق"_s, this, true));
    option(u"home"_s, u"مشاركة في القسم الرئيسي"_s, u"شارك المساحة مع جميع متابعيك"_s,
           u"shareSpaceFeed"_s, [this] { spawn(_shareToMainFeed(), u"share space"_s); });
    option(u"group"_s, u"مشاركة في مجموعة"_s, u"اختر مجموعة لمشاركة المساحة فيها"_s,
           u"shareSpaceGroup"_s, [this] {
               // The window is fetched before close(), because the message needs a widget that
               // outlasts the popped sheet.
               QWidget* context = window();
               close();
               showSnackBar(context, u"ميزة المشاركة في المجموعات قيد التطوير"_s);
           });
    option(u"message"_s, u"إرسال رسالة خاصة"_s, u"أرسل المساحة لأصدقائك مباشرة"_s,
           u"shareSpaceMessage"_s, [this] {
               QWidget* context = window();
               close();
               showSnackBar(context, u"ميزة الرسائل الخاصة قيد التطوير"_s);
           });
    column->addWidget(SpaceUi::label(u"مشاركة خارجية"_s, this, true));
    option(u"link"_s, u"نسخ الرابط"_s, u"انسخ رابط المساحة للمشاركة"_s, u"shareSpaceCopy"_s,
           [this] { _copyLink(); });
    option(u"share"_s, u"مشاركة خارجية"_s, u"شارك عبر التطبيقات الأخرى"_s, u"shareSpaceExternal"_s,
           [this] { _shareExternal(); });
}

// Removes trailing slashes from the site, however many there are, so the join does not double the
// one the route brings. With an empty site the result is the route alone.
QString ShareSpaceSheet::webLink(const QString& site, const QString& spaceId) {
    QString base = site;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + routes::space(spaceId);
}

// The invitation, the description and the link are set apart by blank lines. An empty description
// only leaves a wider gap.
QString ShareSpaceSheet::externalText(const Space& space, const QString& link) {
    return u"تحقق من هذه المساحة الرائعة: "_s + space.name + u"\n\n"_s + space.description +
           u"\n\n"_s + link;
}

// The name also becomes a hashtag, which a space would cut short, so each space turns into an
// underscore: "Art Club" gives #Art_Club. The name in the sentence itself stays as it is.
QString ShareSpaceSheet::feedPostText(const Space& space) {
    QString tag = space.name;
    tag.replace(u' ', u'_');
    return u"شاهدوا هذه المساحة الرائعة: "_s + space.name + u"\n\n"_s + space.description +
           u"\n\n#مساحة #"_s + tag;
}

// Hides QWidget::close(): the sheet is popped from its navigator, and without a navigator nothing
// happens.
void ShareSpaceSheet::close() {
    if (Navigator* n = Navigator::maybeOf(this))
        n->pop();
}

void ShareSpaceSheet::_copyLink() {
    const QString site = m_services.share ? m_services.share->webSiteUrl : QString();
    const QString link = webLink(site, m_space.id);
    // The handler from the services takes precedence; the system clipboard serves when there is no
    // share service or it has no copyText.
    if (m_services.share && m_services.share->copyText)
        m_services.share->copyText(link);
    else
        QApplication::clipboard()->setText(link);
    QWidget* context = window();
    close();
    SpaceUi::success(context, u"تم نسخ الرابط بنجاح!"_s);
}

// Text and subject are both built from m_space before the sheet closes. The handler is optional,
// and the sheet closes with or without it.
void ShareSpaceSheet::_shareExternal() {
    const QString site = m_services.share ? m_services.share->webSiteUrl : QString();
    const QString text = externalText(m_space, webLink(site, m_space.id));
    const QString subject = u"مساحة "_s + m_space.name + u" على هالفيو"_s;
    if (m_services.share && m_services.share->shareText)
        m_services.share->shareText(text, subject);
    close();
}

QCoro::Task<> ShareSpaceSheet::_shareToMainFeed() {
    QPointer self{this};
    // Without a posts service or a signed-in user nothing is posted and the sheet stays open.
    if (!m_services.share || !m_services.share->posts || !m_services.api->currentUserId())
        co_return;
    try {
        const QString text = feedPostText(m_space);
        // The user can close the sheet during this wait. The post is still made, but the coroutine
        // then ends without a message, since it may no longer touch the sheet.
        co_await m_services.share->posts->createPost(text, PostType::Text);
        if (!self)
            co_return;
        QWidget* context = window();
        close();
        SpaceUi::success(context, u"تم مشاركة المساحة في القسم الرئيسي بنجاح!"_s);
    } catch (const std::exception& e) {
        // After a failure the sheet stays open, so the user can try again or choose another way.
        if (self)
            SpaceUi::failure(this, u"فشل في المشاركة: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace halvio
