/*
 * Builds a sheet that previews a community and offers ways to pass it on, each wired to one
 * handler. The static functions compose the texts and the link from their arguments alone, while
 * the handlers feed them the sheet's own copy of the community. Feed posting is the one
 * asynchronous path: the sheet stays open until the post succeeds, then closes and reports on its
 * window. The services are held by reference and must outlive the sheet; their share part may be
 * null and is tested before use.
 */
#include "app/communities/share_community_sheet.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_services.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/route_table.h"
#include "app/posts/post_create_api.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "app/share/share_services.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/notifier.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ShareCommunitySheet::ShareCommunitySheet(const Community& community, CommunityServices& services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_community(community)
    , m_services(services) {
    setObjectName(u"shareCommunitySheet"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(CommunityUi::heading(u"مشاركة المجتمع"_s, this, 1.4), 1);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(u"shareCommunityClose"_s);
    closeButton->setAutoRaise(true);
    closeButton->setIcon(Icons::icon(u"close"_s, AppTheme::getIconColor(this), 22));
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    head->addWidget(closeButton);
    column->addLayout(head);
    column->addSpacing(16);

    auto* preview = new QFrame(this);
    preview->setObjectName(u"shareCommunityPreview"_s);
    // The id selector keeps the border on this frame alone. A plain QFrame rule would also match
    // the labels inside, since QLabel derives from QFrame. The rule stops matching if the object
    // name above changes.
    preview->setStyleSheet(
        u"QFrame#shareCommunityPreview { background: %1; border: 1px solid %2;"
        " border-radius: 12px; }"_s.arg(AppTheme::css(AppTheme::getBackgroundColor(this)),
                                        AppTheme::css(AppTheme::getBorderColor(this))));
    auto* previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(12, 12, 12, 12);
    const QString avatar = community.avatarUrl.value_or(QString());
    // Trimming is only for the test: a value of blanks counts as no picture, like an absent or
    // empty one, and any other value is passed on unchanged.
    if (!avatar.trimmed().isEmpty()) {
        previewRow->addWidget(
            AvatarHelper::buildAvatar(avatar, 25, QColor(0xE3, 0xF2, 0xFD), preview));
    } else {
        auto* icon = new QLabel(preview);
        icon->setObjectName(u"shareCommunityGroupIcon"_s);
        icon->setFixedSize(50, 50);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(
            CommunityUi::chipSheet(QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), 25, u"0"_s));
        icon->setPixmap(Icons::pixmap(u"groups"_s, QColor(0x1E, 0x88, 0xE5), 28));
        previewRow->addWidget(icon);
    }
    previewRow->addSpacing(12);
    auto* names = new QVBoxLayout;
    names->addWidget(CommunityUi::heading(community.name, preview, 1.1));
    names->addWidget(
        CommunityUi::muted(QString::number(community.memberCount) + u" عضو"_s, preview));
    previewRow->addLayout(names, 1);
    column->addWidget(preview);

    // Builds one row, a flat button holding icon, title and muted line, and appends it to the
    // column at once, so the order of the calls below is the order on screen. The sheet is the
    // connection's context, so a handler cannot run after the sheet is destroyed.
    const auto option = [this, column](const QString& icon, const QString& title,
                                       const QString& line, const QString& name,
                                       std::function<void()> run) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(b);
        row->setContentsMargins(4, 10, 4, 10);
        auto* picture = new QLabel(b);
        picture->setPixmap(Icons::pixmap(icon, AppTheme::getTextPrimaryColor(this), 20));
        row->addWidget(picture);
        row->addSpacing(10);
        auto* texts = new QVBoxLayout;
        auto* t = new QLabel(title, b);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        texts->addWidget(t);
        texts->addWidget(CommunityUi::muted(line, b));
        row->addLayout(texts, 1);
        // The labels cover the button's face; letting mouse events pass through them keeps the
        // whole row one click target.
        for (QLabel* l : b->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // QPushButton derives its size hint from its own text and icon, both empty here, not from
        // the layout placed in it. Without this floor the two text lines would be squeezed.
        b->setMinimumHeight(58);
        connect(b, &QPushButton::clicked, this, std::move(run));
        column->addWidget(b);
    };
    column->addSpacing(16);
    column->addWidget(CommunityUi::heading(u"مشاركة داخل التطبيق"_s, this, 1.1));
    column->addSpacing(10);
    option(u"home"_s, u"مشاركة في القسم الرئيسي"_s, u"شارك المجتمع مع متابعيك"_s,
           u"shareCommunityFeed"_s, [this] { spawn(_shareToMainFeed(), u"share community"_s); });
    option(u"group"_s, u"مشاركة في مجموعة"_s, u"اختر مجموعة للمشاركة فيها"_s,
           u"shareCommunityGroup"_s, [this] { _shareToGroup(); });
    option(u"message"_s, u"إرسال رسالة خاصة"_s, u"أرسل للمستخدمين مباشرة"_s,
           u"shareCommunityMessage"_s, [this] { _shareViaMessage(); });
    column->addSpacing(14);
    column->addWidget(CommunityUi::heading(u"مشاركة خارجية"_s, this, 1.1));
    column->addSpacing(10);
    option(u"link"_s, u"نسخ الرابط"_s, u"انسخ رابط المجتمع للمشاركة"_s, u"shareCommunityCopy"_s,
           [this] { _copyLink(); });
    option(u"share"_s, u"مشاركة خارجية"_s, u"شارك عبر التطبيقات الأخرى"_s,
           u"shareCommunityExternal"_s, [this] { _shareExternal(); });
    column->addSpacing(6);
    column->addStretch(1);
    // A plain child widget does not fill its background by itself, so the fill is switched on
    // before the Window role gets the surface colour.
    AppTheme::onThemeChange(this, [this] {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, AppTheme::getSurfaceColor(this));
        setPalette(p);
    });
}

// The route brings its own leading slash, so all trailing ones are cut from the site first:
// "site//" and id "7" give "site/community/7". An empty site leaves just the route.
QString ShareCommunitySheet::webLink(const QString& site, const QString& communityId) {
    QString base = site;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + routes::community(communityId);
}

// Spaces in the name become underscores because a hashtag ends at a space: "Chess Club" is tagged
// #Chess_Club. The visible name keeps its spaces, and an absent description adds nothing between
// the line breaks.
QString ShareCommunitySheet::feedPostText(const Community& community) {
    QString tag = community.name;
    tag.replace(u' ', u'_');
    return u"شاهدوا هذا المجتمع: "_s + community.name + u"\n\n"_s +
           community.description.value_or(QString()) + u"\n\n#مجتمع #"_s + tag;
}

QString ShareCommunitySheet::externalText(const Community& community, const QString& link) {
    return u"تحقق من هذا المجتمع: "_s + community.name + u"\n\n"_s +
           community.description.value_or(QString()) + u"\n\n"_s + link;
}

QString ShareCommunitySheet::subject(const Community& community) {
    return u"مجتمع "_s + community.name + u" على هالفيـو"_s;
}

QString ShareCommunitySheet::link() const {
    const QString site = m_services.share ? m_services.share->webSiteUrl : QString();
    return webLink(site, m_community.id);
}

void ShareCommunitySheet::close() {
    closeSheet(this);
}

QCoro::Task<> ShareCommunitySheet::_shareToMainFeed() {
    return m_sharing.run([this] { return shareToMainFeedOnce(); });
}

QCoro::Task<> ShareCommunitySheet::shareToMainFeedOnce() {
    // The sheet can be destroyed while the post is under way. The guard is checked after the await
    // on both the success and the failure path, before any member is touched.
    QPointer self{this};
    if (!m_services.api->currentUserId() || !m_services.share || !m_services.share->posts)
        co_return;
    try {
        const QString text = feedPostText(m_community);
        co_await m_services.share->posts->createPost(text, PostType::Text);
        if (!self)
            co_return;
        // Fetched while the sheet is still open, since the message goes to its window after the
        // sheet has been closed.
        QWidget* context = window();
        close();
        showSnackBar(context, u"تمت المشاركة في القسم الرئيسي"_s);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // On failure the sheet stays open, so its buttons remain usable for another try.
        showSnackBar(this, u"فشل: "_s + ErrorUtils::errorText(e));
    }
}

void ShareCommunitySheet::_shareToGroup() {
    QWidget* context = window();
    close();
    showSnackBar(context, u"ميزة المشاركة في المجموعات قيد التطوير"_s);
}

void ShareCommunitySheet::_shareViaMessage() {
    QWidget* context = window();
    close();
    showSnackBar(context, u"ميزة الرسائل الخاصة قيد التطوير"_s);
}

void ShareCommunitySheet::_copyLink() {
    // The link is built from the sheet's members, so it is taken before close().
    const QString text = link();
    if (m_services.share && m_services.share->copyText)
        m_services.share->copyText(text);
    else
        QApplication::clipboard()->setText(text);
    QWidget* context = window();
    close();
    CommunityUi::green(context, u"تم نسخ الرابط بنجاح!"_s);
}

void ShareCommunitySheet::_shareExternal() {
    if (m_services.share && m_services.share->shareText)
        m_services.share->shareText(externalText(m_community, link()), subject(m_community));
    close();
}

} // namespace halvio
