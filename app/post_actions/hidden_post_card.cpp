/*
 * Builds the card that stands in for a hidden post and runs its undo button and its sheet of
 * further options. The constructor lays everything out once from the post it is given, and the
 * reason and benefit lines are fixed at that moment. Which further options exist depends on which
 * callbacks were passed in: the same three tests decide whether the button shows, which rows the
 * sheet gets and which callback a choice may reach. The sheet is awaited in a coroutine, so the
 * card can be destroyed while it is open and is checked again before a callback runs.
 */
#include "app/post_actions/hidden_post_card.h"

#include "app/core/app_theme.h"
#include "app/post_actions/hide_reason.h"
#include "app/post_actions/post_actions_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

HiddenPostCard::HiddenPostCard(const Post& post, std::function<void()> onUndo, MoreActions more,
                               QWidget* parent)
    : QFrame(parent)
    , m_post(post)
    , m_onUndo(std::move(onUndo))
    , m_more(std::move(more)) {
    setObjectName(u"hiddenPostCard_"_s + post.id);
    setLayoutDirection(Qt::RightToLeft);
    // The colour is looked up inside the callback instead of being captured, so each run reads the
    // theme's current value.
    AppTheme::onThemeChange(this, [this] {
        setStyleSheet(u"HiddenPostCard { background: %1; border-radius: 12px; }"_s.arg(
            AppTheme::css(this, u"mutedFill"_s)));
    });
    const qreal dpr = devicePixelRatioF();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* eye = new QLabel(this);
    eye->setFixedSize(40, 40);
    eye->setAlignment(Qt::AlignCenter);
    AppTheme::onThemeChange(eye, [eye] {
        eye->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(
            AppTheme::css(eye, u"placeholderFill"_s)));
    });
    eye->setPixmap(Icons::pixmap(u"visibility_off"_s, AppTheme::getIconColor(this), 22, dpr));
    top->addWidget(eye, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(u"تم إخفاء المنشور"_s, this);
    title->setFont(ThemeData::of(title).font({15, QFont::Bold, {}}));
    texts->addWidget(title);
    m_reason = new QLabel(HideReasons::reasonText(post.hideReason, post.userName), this);
    // The sentence can contain the author's name. A QLabel guesses its format by default, so a
    // name with tags in it would otherwise be drawn as rich text.
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setObjectName(u"hiddenReason"_s);
    m_reason->setWordWrap(true);
    m_reason->setStyleSheet(u"color: %1;"_s.arg(AppTheme::getTextSecondaryColor(this).name()));
    texts->addWidget(m_reason);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto* info = new QFrame(this);
    AppTheme::onThemeChange(info, [info] {
        info->setStyleSheet(u"QFrame { background: %1; border-radius: 8px; }"_s.arg(
            AppTheme::css(info, u"infoFill"_s)));
    });
    auto* infoRow = new QHBoxLayout(info);
    auto* infoIcon = new QLabel(info);
    infoIcon->setPixmap(Icons::pixmap(u"info_outline"_s, QColor(0x19, 0x76, 0xD2), 18, dpr));
    infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
    m_benefit = new QLabel(HideReasons::benefitText(post.hideReason, post.userName), info);
    m_benefit->setTextFormat(Qt::PlainText);
    m_benefit->setObjectName(u"hiddenBenefit"_s);
    m_benefit->setWordWrap(true);
    infoRow->addWidget(m_benefit, 1);
    column->addWidget(info);

    auto* actions = new QHBoxLayout;
    auto* undo = new QPushButton(u"تراجع"_s, this);
    undo->setObjectName(u"hiddenUndo"_s);
    undo->setIcon(QIcon(Icons::pixmap(u"undo"_s, AppTheme::getIconColor(this), 18, dpr)));
    connect(undo, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a card built without an undo callback ignores
        // the click.
        if (m_onUndo)
            m_onUndo();
    });
    actions->addWidget(undo);
    auto* moreButton = new QPushButton(u"خيارات أخرى"_s, this);
    moreButton->setObjectName(u"hiddenMore"_s);
    moreButton->setFlat(true);
    moreButton->setIcon(QIcon(Icons::pixmap(u"settings"_s, AppTheme::getIconColor(this), 18, dpr)));
    // With no callback given the sheet would have no rows, so the button is left out. One callback
    // is enough to show it: with just `report` set the keys are {"report"}.
    moreButton->setVisible(!moreOptionKeys().isEmpty());
    connect(moreButton, &QPushButton::clicked, this, &HiddenPostCard::openMoreOptions);
    actions->addWidget(moreButton);
    actions->addStretch(1);
    column->addLayout(actions);
}

QString HiddenPostCard::reasonText() const {
    return m_reason->text();
}

QString HiddenPostCard::benefitText() const {
    return m_benefit->text();
}

// Must test the same callbacks in the same order as runMoreOptions, which builds its rows
// separately. A new action needs a branch here, a row there and a case after the sheet closes.
QList<QString> HiddenPostCard::moreOptionKeys() const {
    QList<QString> keys;
    if (m_more.block)
        keys.append(u"block"_s);
    if (m_more.report)
        keys.append(u"report"_s);
    if (m_more.feedback)
        keys.append(u"feedback"_s);
    return keys;
}

void HiddenPostCard::openMoreOptions() {
    spawn(runMoreOptions(), u"hidden card options"_s);
}

QCoro::Task<> HiddenPostCard::runMoreOptions() {
    const QString name = m_post.userName;
    QList<PostActionItem> items;
    if (m_more.block)
        items.append(PostActionItem::make(u"block"_s, u"block"_s, QString(), u"حظر المستخدم"_s,
                                          u"حظر "_s + name + u" نهائياً"_s, false));
    if (m_more.report)
        items.append(PostActionItem::make(u"report"_s, u"flag"_s, QString(),
                                          u"الإبلاغ عن المنشور"_s, u"إبلاغ عن محتوى مخالف"_s));
    if (m_more.feedback)
        items.append(PostActionItem::make(u"feedback"_s, u"feedback"_s, QString(),
                                          u"إرسال ملاحظات"_s, u"أخبرنا برأيك حول هذا القرار"_s,
                                          false));
    // openMoreOptions is public, so this can be reached even when the button is hidden. An empty
    // sheet is never opened.
    if (items.isEmpty())
        co_return;
    QPointer self{this};
    const std::optional<QString> key = co_await PostActionsSheet::show(this, items);
    // The card may have been deleted while the sheet was open, and m_more went with it, so the
    // pointer is tested before the members are read. No key means that no row was chosen.
    if (!self || !key)
        co_return;
    if (*key == u"block" && m_more.block)
        m_more.block();
    else if (*key == u"report" && m_more.report)
        m_more.report();
    else if (*key == u"feedback" && m_more.feedback)
        m_more.feedback();
}

} // namespace halvio
