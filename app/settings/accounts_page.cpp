/*
 * Lists the saved accounts together with the signed-in one and switches between them on a tap. The
 * page listens to the linked accounts and redraws the whole list through rebuild whenever they
 * change, while the constructor also starts a fresh load. A tap on a row runs _switchToAccount,
 * which holds m_switching and the overlay for its whole length, so a second tap does nothing.
 * Success emits switched and leaves for the home screen; a failure shows a message and keeps the
 * page.
 */
#include "app/settings/accounts_page.h"

#include "app/accounts/accounts_api.h"
#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/user.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Splits at the first @. A text without one comes back whole, and an empty text stays empty.
QString beforeAt(const QString& email) {
    return email.section(u'@', 0, 0);
}

// A row that reports a tap.
class AccountRow : public QFrame {
public:
    using QFrame::QFrame;
    // May be left empty; the row then ignores taps.
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

} // namespace

// Keeps the saved order and compares by id. With A and B saved, a signed-in B leaves the list as
// it is, while a signed-in C gives A, B, C. Without a user the saved list is returned unchanged.
QList<LinkedAccount> AccountsPage::shownAccounts(const QList<LinkedAccount>& saved,
                                                 const std::optional<supabase::User>& current) {
    QList<LinkedAccount> shown = saved;
    if (!current)
        return shown;
    for (const LinkedAccount& a : saved)
        if (a.id == current->id)
            return shown;
    LinkedAccount me;
    me.id = current->id;
    const QString metaName = current->userMetadata.value(u"name"_s).toString();
    // Takes the first name that is not empty: the metadata name, then the part of the e-mail
    // before the @, then a general word.
    me.name = !metaName.isEmpty()                   ? metaName
              : !beforeAt(current->email).isEmpty() ? beforeAt(current->email)
                                                    : u"مستخدم"_s;
    me.email = current->email;
    me.avatarUrl = current->userMetadata.value(u"avatar_url"_s).toString();
    shown.append(me);
    return shown;
}

// A name of blanks counts as none. The e-mail is tested for null, not for empty, so an empty one
// that is not null yields an empty title, which letterOf covers with "U".
QString AccountsPage::titleOf(const LinkedAccount& account) {
    const QString name = account.name.trimmed();
    if (!name.isEmpty())
        return name;
    if (!account.email.isNull())
        return beforeAt(account.email);
    return u"مستخدم"_s;
}

QString AccountsPage::subtitleOf(const LinkedAccount& account) {
    // Isolated: a Latin handle reads "@omar" in a right-to-left line, not "omar@".
    return TextDirection::isolate(account.email.isEmpty() ? u"@user"_s
                                                          : u"@"_s + beforeAt(account.email));
}

// The title "omar" gives "O"; letters without an upper case stay as they are.
QString AccountsPage::letterOf(const LinkedAccount& account) {
    const QString title = titleOf(account);
    return title.isEmpty() ? u"U"_s : title.left(1).toUpper();
}

AccountsPage::AccountsPage(Options options, QWidget* parent)
    : SettingsPageFrame(u"الحسابات"_s, u"accounts_page"_s, parent)
    , m_options(std::move(options)) {
    auto* card = new QFrame(this);
    card->setObjectName(u"accounts_card"_s);
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(620);
    auto* cc = new QVBoxLayout(card);
    auto* handle = new QFrame(card);
    handle->setFixedSize(40, 4);
    SettingsStyle::tint(handle, QColor(), 1.0, 2);
    cc->addWidget(handle, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(u"الحسابات"_s, card);
    QFont hf = heading->font();
    hf.setPixelSize(22);
    hf.setBold(true);
    heading->setFont(hf);
    cc->addWidget(heading);
    m_list = new QWidget(card);
    new QVBoxLayout(m_list);
    cc->addWidget(m_list);
    auto* create = new QPushButton(u"إنشاء حساب جديد"_s, card);
    create->setObjectName(u"accounts_create"_s);
    connect(create, &QPushButton::clicked, this, [this] {
        SettingsScreens::open(this, m_options.screens.registerWizard, u"إنشاء حساب جديد"_s);
    });
    auto* add = new QPushButton(u"إضافة حساب موجود"_s, card);
    add->setObjectName(u"accounts_add_existing"_s);
    connect(add, &QPushButton::clicked, this, [this] {
        SettingsScreens::open(this, m_options.screens.login, u"إضافة حساب موجود"_s);
    });
    cc->addWidget(create);
    cc->addWidget(add);
    content()->addWidget(card, 0, Qt::AlignHCenter);
    content()->addStretch(1);

    // The overlay is in no layout, so it can lie over the card; setSwitching gives it its size.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(u"accounts_switching"_s);
    SettingsStyle::tint(m_overlay, QColor(Qt::black), 0.55, 0);
    auto* oc = new QVBoxLayout(m_overlay);
    oc->addWidget(new LoadingSpinner(36, QColor(Qt::white), 3, m_overlay), 0, Qt::AlignCenter);
    m_overlay->hide();

    // The listener is in place before the load starts, so a change made by the load reaches
    // rebuild. The direct call draws what is already known in the meantime.
    accounts().linkedAccounts().listen(this, [this](const auto&) { rebuild(); });
    rebuild();
    // The API comes in as a parameter, not a capture: a parameter is copied into the coroutine's
    // frame, while captures live in the lambda object, which is gone once this statement ends.
    spawn([](AccountsApi* api) -> QCoro::Task<> { co_await api->getLinkedAccounts(); }(&accounts()),
          u"saved accounts"_s);
}

std::optional<supabase::User> AccountsPage::currentUser() const {
    return accounts().client().auth().currentUser();
}

void AccountsPage::rebuild() {
    QLayout* layout = m_list->layout();
    // takeAt hands over only the layout item, so the widget and the item are deleted separately.
    // It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto current = currentUser();
    const QList<LinkedAccount> shown = shownAccounts(accounts().linkedAccounts().value(), current);
    if (shown.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد حسابات محفوظة بعد"_s, m_list);
        empty->setObjectName(u"accounts_empty"_s);
        empty->setAlignment(Qt::AlignCenter);
        SettingsStyle::secondaryText(empty);
        layout->addWidget(empty);
        return;
    }
    for (const LinkedAccount& account : shown) {
        // Without a signed-in user no row is marked, and every row can be switched to.
        const bool isCurrent = current && account.id == current->id;
        auto* row = new AccountRow(m_list);
        row->setObjectName(u"account_row:"_s + account.id);
        row->setCursor(Qt::PointingHandCursor);
        auto* rl = new QHBoxLayout(row);
        auto* mark = new QLabel(row);
        // The fixed width is kept in rows without the check mark too, so the columns line up.
        mark->setFixedWidth(24);
        if (isCurrent) {
            mark->setObjectName(u"account_current"_s);
            mark->setPixmap(
                Icons::icon(u"check_circle"_s, QColor(0x2E, 0x7D, 0x32), 22).pixmap(22, 22));
        }
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(titleOf(account), row);
        QFont tf = title->font();
        tf.setPixelSize(18);
        tf.setBold(true);
        title->setFont(tf);
        auto* subtitle = new QLabel(subtitleOf(account), row);
        QFont sf = subtitle->font();
        sf.setPixelSize(13);
        subtitle->setFont(sf);
        SettingsStyle::secondaryText(subtitle);
        // A long name or handle (one word, it cannot wrap) is cut at the row's end instead of
        // widening the page past its window.
        for (QLabel* text : {title, subtitle}) {
            // A minimum of 1 replaces the label's own minimum hint in the layout; 0 would count as
            // not set. The tooltip keeps the full text within reach.
            text->setMinimumWidth(1);
            text->setToolTip(text->text());
        }
        texts->addWidget(title);
        texts->addWidget(subtitle);
        QWidget* avatar;
        if (!account.avatarUrl.isEmpty()) {
            auto* image = new NetworkImage(QUrl(account.avatarUrl), row);
            image->setCircle(true);
            avatar = image;
        } else {
            auto* letter = new QLabel(letterOf(account), row);
            letter->setAlignment(Qt::AlignCenter);
            SettingsStyle::tint(letter, QColor(0x90, 0xA4, 0xAE), 1.0, 22);
            avatar = letter;
        }
        avatar->setFixedSize(44, 44);
        rl->addWidget(mark);
        rl->addLayout(texts, 1);
        rl->addWidget(avatar);
        // Captures copies, because account refers into a local list that ends with this method.
        row->onTap = [this, account, isCurrent] {
            spawn(_switchToAccount(account, isCurrent), u"account switch"_s);
        };
        layout->addWidget(row);
    }
}

// Flag and overlay change together. The size is taken anew on each call: a page of 800 by 600 gets
// an overlay of 800 by 600 at its corner, raised above the other children.
void AccountsPage::setSwitching(bool on) {
    m_switching = on;
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(on);
    m_overlay->raise();
}

// The account is taken by value: a change of the linked accounts during the switch makes rebuild
// delete the tapped row along with the copy its handler holds.
QCoro::Task<> AccountsPage::_switchToAccount(LinkedAccount account, bool isCurrent) {
    if (isCurrent || m_switching)
        co_return;
    QPointer self{this};
    setSwitching(true);
    QString failure;
    try {
        const QString id = account.id;
        co_await accounts().switchToAccount(id);
    } catch (const std::exception& e) {
        // Only the text is kept here; showing it needs the page, whose existence is checked first.
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    setSwitching(false);
    if (!failure.isEmpty()) {
        SettingsMessages::error(this, u"فشل التبديل: "_s + failure);
        Q_EMIT switchFailed(failure);
        co_return;
    }
    // Listeners hear of the switch before the page leaves for the home screen.
    Q_EMIT switched();
    leaveAllFor(Route::Home);
}

} // namespace halvio
