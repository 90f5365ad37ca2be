/*
 * Shows the user's blue and gold verification state on two tabs and sends requests for either
 * mark. Loading and requesting change m_loading, m_error, m_stats and m_requests, then call
 * rebuild(), which makes the whole content below the tabs anew from those members. A change to
 * them without a rebuild() stays invisible. The work runs in coroutines that can resume after the
 * screen is gone, so the load and the request both check a QPointer after their wait before they
 * touch a member.
 */
#include "app/awards/verify_account_screen.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/awards/verification_progress_widget.h"
#include "app/badges/gold_verified_badge.h"
#include "app/badges/verified_badge.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/notifications/notification_skeleton.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// fromRgba takes the top byte as alpha, here FF. The plain QColor constructor used for the colours
// below ignores that byte and gives an opaque colour, so 0xFF9800 needs no alpha part.
const QColor kVerifyBlue = QColor::fromRgba(0xFF1877F2);
const QColor kVerifyGold = QColor::fromRgba(0xFFDAA520);
const QColor kVerifyOrange(0xFF9800);
const QColor kVerifyGreen(0x4CAF50);
const QColor kVerifyAmber(0xFFC107);
} // namespace

// The screen keeps a reference to api, so api has to outlive it.
VerifyAccountScreen::VerifyAccountScreen(AwardsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_api(api) {
    QVBoxLayout* body = AwardsUi::scaffold(this, u"توثيق الحساب"_s, u"verifyAccountScreen"_s);
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    // The badge serves as a picture source: it becomes a hidden child of the button, which then
    // owns it, and grab() renders it into the icon. The icon is a snapshot and does not follow
    // later changes to the badge.
    auto makeTab = [this, tabs](const QString& name, QWidget* badge, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFixedHeight(50);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        badge->setParent(b);
        badge->hide();
        b->setIcon(QIcon(badge->grab()));
        tabs->addWidget(b, 1);
        return b;
    };
    m_blueTab = makeTab(u"blueTab"_s, new VerifiedBadge(20), u"شارة التحقق الزرقاء"_s);
    m_goldTab = makeTab(u"goldTab"_s, new GoldVerifiedBadge(20), u"شارة التحقق الذهبية"_s);
    connect(m_blueTab, &QPushButton::clicked, this, [this] { selectTab(0); });
    connect(m_goldTab, &QPushButton::clicked, this, [this] { selectTab(1); });
    body->addLayout(tabs);
    m_body = new QVBoxLayout;
    body->addLayout(m_body, 1);
    // m_loading starts out true, so this first build shows the skeleton. A QCoro task runs at once
    // up to its first suspension, and the load calls rebuild() itself, so the tabs and m_body must
    // exist before it is started.
    rebuild();
    spawn(_loadUserStats(), u"verification"_s);
}

// A value other than 1 selects the blue tab, so 7 becomes 0. Switching rebuilds from the stats
// already held and loads nothing.
void VerifyAccountScreen::selectTab(int tab) {
    m_tab = tab == 1 ? 1 : 0;
    rebuild();
}

// Used for the first load and for the retry button. The old error is cleared and the skeleton
// shown before the wait starts.
QCoro::Task<> VerifyAccountScreen::_loadUserStats() {
    QPointer self{this};
    m_loading = true;
    m_error.reset();
    rebuild();
    std::optional<UserStats> stats;
    std::optional<QString> error;
    try {
        stats = co_await m_api.loadVerificationStats();
    } catch (const std::exception& e) {
        // While the screen may already be deleted, the outcome goes into locals and no member is
        // read or written. That holds until the self check below.
        qCDebug(lcAwards) << "verify_account_error:" << ErrorUtils::errorText(e);
        error = ErrorUtils::isNetworkError(&e)
                    ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                    : u"فشل في تحميل البيانات. حاول مرة أخرى لاحقًا."_s;
    }
    if (!self)
        co_return;
    // A failed load leaves earlier stats in place, but rebuild() looks at m_error first and so
    // shows the error.
    if (stats)
        m_stats = stats;
    m_error = error;
    m_loading = false;
    rebuild();
    // Sent after the rebuild, so a slot finds the new content in place. It follows a failed load
    // too; errorMessage() tells the two outcomes apart.
    Q_EMIT loaded();
}

QCoro::Task<> VerifyAccountScreen::_requestBlueVerification() {
    co_await request(u"blue"_s);
}

QCoro::Task<> VerifyAccountScreen::_requestGoldVerification() {
    co_await request(u"gold"_s);
}

// kind is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first suspension. Blue and gold share m_requests, so a running request for one also
// holds back the other. A call that is turned away, or made before stats are loaded, returns
// without emitting requestFinished.
QCoro::Task<> VerifyAccountScreen::request(QString kind) {
    // A second tap while one runs sends nothing.
    if (m_requests.isRunning() || !m_stats)
        co_return;
    QPointer self{this};
    // A copy, because m_stats can be replaced while the request is under way.
    const UserStats current = *m_stats;
    AwardsApi* api = &m_api;
    // Captures the api pointer and values, not the screen, so sending does not depend on the
    // screen's members.
    const auto start = [api, kind, current] { return api->requestVerification(kind, current); };
    // The request is started before the rebuild, so that the buttons made there see it in
    // m_requests.isRunning() and come out disabled.
    QCoro::Task<UserStats> flight = m_requests.run(start);
    rebuild();
    std::optional<UserStats> answer;
    try {
        answer = co_await std::move(flight);
    } catch (const std::exception& e) {
        qCDebug(lcAwards).noquote()
            << (kind == u"blue"_s ? u"request_blue_verification_error: "_s
                                  : u"request_gold_verification_error: "_s) +
                   ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    if (answer) {
        // The answer is a full set of stats and replaces the old one, so the rebuild below moves
        // the card to whatever state the backend reported. After a failure the old stats stay and
        // the user can try again.
        m_stats = answer;
        AwardsUi::snack(this,
                        kind == u"blue"_s ? u"تم إرسال طلب التوثيق الأزرق بنجاح!"_s
                                          : u"تم إرسال طلب التوثيق الذهبي بنجاح!"_s,
                        kVerifyGreen);
    } else {
        AwardsUi::snack(this, u"فشل في إرسال الطلب. حاول مرة أخرى."_s, QColor(0xD32F2F));
    }
    // Needed after success and failure alike, since the buttons built while the request ran are
    // disabled and would stay so.
    rebuild();
    Q_EMIT requestFinished(answer.has_value());
}

// Picks the content in a fixed order: skeleton while loading, then the error, then a blank widget
// without stats, and last the selected tier. m_content ends up non-null on each path, and the
// widget it held before is dropped first.
void VerifyAccountScreen::rebuild() {
    const auto tabStyle = [this](QPushButton* b, bool selected, const QColor& color) {
        const QColor ink = selected ? color : AppTheme::getTextSecondaryColor(this);
        // The unselected tab keeps a transparent border of the same 3 pixels, so its text does not
        // shift when the tab is selected.
        b->setStyleSheet(u"QPushButton{color:%1;border:none;border-bottom:3px solid %2;}"_s.arg(
            ink.name(), selected ? color.name() : u"transparent"_s));
        QFont f = b->font();
        f.setBold(selected);
        b->setFont(f);
    };
    tabStyle(m_blueTab, m_tab == 0, kVerifyBlue);
    tabStyle(m_goldTab, m_tab == 1, kVerifyGold);
    if (m_content) {
        m_body->removeWidget(m_content);
        // Out of the tree at once: a look-up meanwhile finds only the new content.
        m_content->hide();
        m_content->setParent(nullptr);
        // Deletion is deferred because rebuild() can run inside the click of a button that lives
        // in this content, such as retry or a request button. Deleting at once would destroy the
        // sender in the middle of its own signal.
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (m_loading) {
        auto* box = new QWidget(this);
        box->setObjectName(u"verificationSkeleton"_s);
        auto* col = new QVBoxLayout(box);
        for (int i = 0; i < 10; ++i)
            col->addWidget(new NotificationSkeleton(box));
        col->addStretch();
        m_content = box;
    } else if (m_error) {
        m_content = _buildErrorWidget(this);
    } else if (!m_stats) {
        // A blank stand keeps the tier builders, which dereference m_stats, from running without
        // stats.
        m_content = new QWidget(this);
    } else {
        QVBoxLayout* col = nullptr;
        // The scroll helper hands back through col the column to fill, and the tier content is
        // parented to the area's inner widget.
        QScrollArea* area = AwardsUi::scroll(this, &col);
        col->addWidget(m_tab == 0 ? _buildBlueVerificationContent(area->widget())
                                  : _buildGoldVerificationContent(area->widget()));
        col->addStretch();
        m_content = area;
    }
    m_body->addWidget(m_content, 1);
}

// Takes ownership of leading, which may arrive without a parent. objectName is also written into
// the style selector, which keeps the border off the labels inside, as they are QFrames too.
QWidget* VerifyAccountScreen::statusCard(const QString& objectName, const QColor& color,
                                         QWidget* leading, const QString& title,
                                         const QString& line, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(u"QFrame#%1{background:%2;border:1px solid %3;border-radius:12px;}"_s.arg(
        objectName, AwardsUi::rgba(color, 26), AwardsUi::rgba(color, 90)));
    auto* row = new QHBoxLayout(card);
    leading->setParent(card);
    row->addWidget(leading, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // darker(120) divides the brightness by 1.2, so the 255 of kVerifyOrange falls to about 212
    // and the title stands out from the tint of the same colour.
    auto* t = AwardsUi::label(title, card, 16, true, color.darker(120));
    t->setObjectName(u"statusTitle"_s);
    texts->addWidget(t);
    texts->addWidget(AwardsUi::label(line, card, 14));
    row->addLayout(texts, 1);
    return card;
}

QWidget* VerifyAccountScreen::_buildInfoSection(const QString& title,
                                                const QList<QPair<QString, QString>>& items,
                                                QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(u"verificationInfoBox"_s);
    const QColor grey = AppTheme::getTextSecondaryColor(this);
    // The colour is put together again from its parts to set an alpha of 20 out of 255, about 8%,
    // whatever alpha the theme colour had.
    AwardsUi::box(box, QColor(grey.red(), grey.green(), grey.blue(), 20),
                  AppTheme::getBorderColor(this), 12);
    auto* col = new QVBoxLayout(box);
    auto* head = new QHBoxLayout;
    auto* help = new QLabel(box);
    help->setPixmap(Icons::pixmap(u"help"_s, Qt::gray, 18, devicePixelRatioF()));
    head->addWidget(help);
    head->addWidget(AwardsUi::label(title, box, 15, true), 1);
    col->addLayout(head);
    for (const auto& [icon, text] : items) {
        auto* line = new QHBoxLayout;
        auto* i = new QLabel(box);
        i->setPixmap(Icons::pixmap(icon, Qt::gray, 16, devicePixelRatioF()));
        line->addWidget(i, 0, Qt::AlignTop);
        line->addWidget(AwardsUi::label(text, box, 14), 1);
        col->addLayout(line);
    }
    return box;
}

// One verification tier's three states (granted, under review, not yet), each a status card
// with its object name, colour, leading picture and two lines.
struct VerifyAccountScreen::TierState {
    // Names the card, so the object name alone tells which state is on show.
    QString objectName;
    QColor color;
    QString icon; // a pending or info icon; empty: the tier's own badge
    QString title;
    QString line;
};

// badge is a factory and not a widget, so nothing is created, and nothing left without an owner,
// when the state brings its own icon. column must not be null: it receives the layout in which the
// caller puts its widgets below the card.
QWidget* VerifyAccountScreen::tierContent(const TierState& state,
                                          const std::function<QWidget*()>& badge,
                                          QVBoxLayout** column, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    QWidget* leading = nullptr;
    if (state.icon.isEmpty()) {
        leading = badge();
    } else {
        auto* l = new QLabel;
        l->setPixmap(Icons::pixmap(state.icon, state.color, 24, devicePixelRatioF()));
        leading = l;
    }
    col->addWidget(
        statusCard(state.objectName, state.color, leading, state.title, state.line, box));
    *column = col;
    return box;
}

// Needs m_stats to be set, which rebuild() checks. A granted mark wins over a pending request.
QWidget* VerifyAccountScreen::_buildBlueVerificationContent(QWidget* parent) {
    const UserStats& s = *m_stats;
    const TierState state =
        s.isVerified ? TierState{u"blueVerified"_s,
                                 kVerifyGreen,
                                 {},
                                 u"حسابك موثق!"_s,
                                 u"يمكنك الآن استخدام علامة التوثيق الزرقاء"_s}
        : s.bluePending()
            ? TierState{u"bluePending"_s, kVerifyOrange, u"pending"_s,
                        u"طلب التوثيق قيد المراجعة"_s, u"سيتم مراجعة طلبك خلال 3-5 أيام عمل"_s}
            : TierState{u"blueUnverified"_s, kVerifyBlue, u"info"_s, u"حسابك غير موثق"_s,
                        u"استوفِ الشروط أدناه لتقديم طلب التوثيق"_s};
    QVBoxLayout* col = nullptr;
    QWidget* box = tierContent(
        state, [] { return new VerifiedBadge(24, kVerifyGreen); }, &col, parent);
    // The action stays empty when the mark is granted, a request is pending or one is being sent,
    // and VerificationProgressWidget then disables its button. The followers condition is checked
    // in that widget, not here.
    std::function<void()> action;
    if (!s.isVerified && !s.bluePending() && !m_requests.isRunning())
        action = [this] { spawn(_requestBlueVerification(), u"blue verification"_s); };
    col->addWidget(new VerificationProgressWidget(s, action, box));
    col->addWidget(
        _buildInfoSection(u"معلومات مهمة"_s,
                          {{u"schedule"_s, u"• يجب أن يكون حسابك نشطاً لمدة 30 يوم على الأقل"_s},
                           {u"content_copy"_s, u"• يجب أن تكون منشوراتك أصلية وغير منسوخة"_s},
                           {u"gavel"_s, u"• يجب أن تلتزم بقوانين التطبيق وسياسات المجتمع"_s},
                           {u"timer"_s, u"• قد تستغرق مراجعة الطلب من 3 إلى 5 أيام عمل"_s}},
                          box));
    return box;
}

// Needs m_stats as the blue builder does, and ranks the states the same way.
QWidget* VerifyAccountScreen::_buildGoldVerificationContent(QWidget* parent) {
    const UserStats& s = *m_stats;
    const TierState state =
        s.isGoldVerified ? TierState{u"goldVerified"_s,
                                     kVerifyAmber,
                                     {},
                                     u"حسابك موثق ذهبياً!"_s,
                                     u"يمكنك الآن استخدام علامة التوثيق الذهبية"_s}
        : s.goldPending()
            ? TierState{u"goldPending"_s, kVerifyOrange, u"pending"_s,
                        u"طلب التوثيق الذهبي قيد المراجعة"_s,
                        u"سيتم مراجعة طلبك خلال 5-7 أيام عمل"_s}
            : TierState{u"goldUnverified"_s, kVerifyAmber, u"info"_s, u"حسابك غير موثق ذهبياً"_s,
                        u"التوثيق الذهبي للمدراء والمسؤولين والحسابات المميزة"_s};
    QVBoxLayout* col = nullptr;
    QWidget* box = tierContent(
        state, [] { return new GoldVerifiedBadge(24, kVerifyAmber); }, &col, parent);
    col->addWidget(_buildInfoSection(
        u"معلومات التوثيق الذهبي"_s,
        {{u"admin_panel_settings"_s, u"• التوثيق الذهبي يُمنح للمدراء والمسؤولين الرسميين"_s},
         {u"groups"_s, u"• كذلك للمساحات ذات التفاعل القوي (50,000+ عضو)"_s},
         {u"star"_s, u"• أو لأصحاب المساهمات الاستثنائية للمجتمع"_s},
         {u"timer"_s, u"• قد تستغرق مراجعة الطلب من 5 إلى 7 أيام عمل"_s}},
        box));
    // Unlike the blue button, this one is left out altogether once the mark is granted or pending,
    // and no followers condition applies. While a request of either kind runs it stays visible but
    // disabled.
    if (!s.isGoldVerified && !s.goldPending()) {
        auto* button = new QPushButton(u"طلب التوثيق الذهبي"_s, box);
        button->setObjectName(u"goldRequestButton"_s);
        button->setMinimumHeight(44);
        button->setEnabled(!m_requests.isRunning());
        AwardsUi::filledButton(button, kVerifyGold, Qt::black, 12);
        QFont goldFont = button->font();
        goldFont.setPixelSize(16);
        goldFont.setBold(true);
        button->setFont(goldFont);
        connect(button, &QPushButton::clicked, this,
                [this] { spawn(_requestGoldVerification(), u"gold verification"_s); });
        col->addWidget(button);
    }
    return box;
}

// Dereferences m_error, so it may be called just while an error is set. The stretches above and
// below hold the message in the middle.
QWidget* VerifyAccountScreen::_buildErrorWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"verificationError"_s);
    auto* col = new QVBoxLayout(box);
    col->addStretch();
    auto* icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(u"error"_s, Qt::red, 64, devicePixelRatioF()));
    col->addWidget(icon, 0, Qt::AlignCenter);
    auto* text = AwardsUi::label(*m_error, box, 16);
    text->setObjectName(u"verificationErrorText"_s);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto* retry = new QPushButton(u"إعادة المحاولة"_s, box);
    retry->setObjectName(u"verificationRetry"_s);
    // The load starts with a rebuild that removes this box, so the retry button is gone before a
    // second click can reach it.
    connect(retry, &QPushButton::clicked, this,
            [this] { spawn(_loadUserStats(), u"verification"_s); });
    col->addWidget(retry, 0, Qt::AlignCenter);
    col->addStretch();
    return box;
}

} // namespace halvio
