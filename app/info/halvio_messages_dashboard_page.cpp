/*
 * Runs the support inbox: it checks the user's role, loads one group of messages with their
 * senders' profiles and opens single messages in a dialog. The constructor builds the view and
 * starts _verifyAndLoad(); after that, a chip choice or the opening of a new message goes back
 * through _loadMessages(). Results land in m_messages and m_profiles, which the list delegate
 * reads when it builds tiles, and showView() picks list or placeholder from the current state. The
 * coroutines test a QPointer after each wait, since the page may be gone by then.
 */
#include "app/info/halvio_messages_dashboard_page.h"

#include "app/info/info_style.h"
#include "app/info/support_inbox_rules.h"
#include "app/info/support_message_tile.h"
#include "app/settings/settings_api.h"
#include "platform/ui/dialog.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Both service pointers must be set and must outlive the page: m_service is bound to
// *m_options.messages right here, and settings is dereferenced by the first check. m_options has
// to stay declared before m_service for this binding to work.
HalvioMessagesDashboardPage::HalvioMessagesDashboardPage(Options options, QWidget* parent)
    : SettingsPageFrame(u"صندوق الرسائل - Halvio"_s, u"messages_dashboard_page"_s, parent)
    , m_options(std::move(options))
    , m_service(*m_options.messages) {
    QVBoxLayout* col = content();
    m_chipRow = new QWidget(this);
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    for (const SupportInboxRules::Group& g : SupportInboxRules::groups()) {
        auto* chip = new QPushButton(g.label, m_chipRow);
        chip->setObjectName(u"inbox_chip_"_s + g.key);
        chip->setCheckable(true);
        chip->setChecked(g.key == m_selected);
        m_chips->addButton(chip);
        // The key is copied into the handler because g is just a reference into the loop.
        connect(chip, &QPushButton::clicked, this, [this, key = g.key] { selectGroup(key); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    auto* chipScroll = new SidewaysStrip(m_chipRow, this);
    m_chipScroll = chipScroll;
    col->addWidget(chipScroll);
    m_stack = new QStackedWidget(this);
    m_list = new LazyList(LazyList::Mode::Vertical, m_stack);
    m_list->setObjectName(u"inbox_list"_s);
    m_list->setEstimatedExtent(120);
    m_list->setSpacing(6);
    m_list->setMinimumHeight(360);
    // The delegate reads m_messages and m_profiles at the moment a tile is built, so any change to
    // them must be followed by m_list->reset().
    m_list->setDelegate([this] { return int(m_messages.size()); },
                        [this](int index) -> QWidget* {
                            const SpaceMessage& m = m_messages.at(index);
                            std::optional<MessagesService::SenderProfile> profile;
                            // senderId is dereferenced without a test of its own, so
                            // showsProfile() may return true only for a message that has one. A
                            // sender without a loaded profile gets a tile with an empty optional.
                            if (SupportInboxRules::showsProfile(m)) {
                                const auto it = m_profiles.constFind(*m.senderId);
                                if (it != m_profiles.cend())
                                    profile = *it;
                            }
                            const QDateTime now =
                                m_options.now ? m_options.now() : QDateTime::currentDateTime();
                            auto* tile = new SupportMessageTile(m, profile, now);
                            // The handler keeps its own copy of the message, because a reload
                            // replaces m_messages and would leave a reference or index pointing
                            // elsewhere.
                            connect(tile, &SupportMessageTile::opened, this,
                                    [this, m] { spawn(_openMessage(m), u"support message"_s); });
                            return tile;
                        });
    m_placeholder = new QLabel(m_stack);
    m_placeholder->setObjectName(u"inbox_placeholder"_s);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setTextFormat(Qt::PlainText);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_placeholder);
    col->addWidget(m_stack, 1);
    setLoading(true);
    // Started last: the coroutine runs at once up to its first wait and calls showView(), which
    // needs the chips, stack and placeholder.
    spawn(_verifyAndLoad(), u"support inbox"_s);
}

HalvioMessagesDashboardPage::~HalvioMessagesDashboardPage() = default;

QString HalvioMessagesDashboardPage::placeholderText() const {
    return m_stack->currentWidget() == m_placeholder ? m_placeholder->text() : QString();
}

void HalvioMessagesDashboardPage::showView() {
    setLoading(m_loading);
    m_chipScroll->setVisible(m_authorised);
    // Refusal is tested before emptiness, because a refused user also has an empty list and would
    // otherwise read that there are no messages.
    if (!m_authorised) {
        m_placeholder->setText(u"غير مصرح لك بالوصول إلى صندوق الرسائل"_s);
        m_stack->setCurrentWidget(m_placeholder);
    } else if (m_messages.isEmpty()) {
        m_placeholder->setText(u"لا توجد رسائل"_s);
        m_stack->setCurrentWidget(m_placeholder);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

QCoro::Task<> HalvioMessagesDashboardPage::_verifyAndLoad() {
    QPointer self{this};
    m_loading = true;
    showView();
    // The backend decides; the check here only chooses what to show.
    QCoro::Task<bool> checking = m_options.settings->isAdministrator();
    const bool admin = co_await std::move(checking);
    // The page may have been closed during the wait; no member may be touched before this test.
    if (!self)
        co_return;
    m_authorised = admin;
    // Messages are requested for an administrator alone; after a refusal the page goes straight on
    // to end the loading state.
    if (admin) {
        QCoro::Task<> loading = _loadMessages();
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    m_loading = false;
    showView();
}

QCoro::Task<> HalvioMessagesDashboardPage::_loadMessages() {
    QPointer self{this};
    // The ticket is drawn before the request, which makes loads already under way outdated. If one
    // group is chosen and then another, a late reply for the first fails isCurrent() and is
    // dropped instead of overwriting the second.
    const Generation::Ticket ticket = m_loads.next();
    const QString key = m_selected;
    QCoro::Task<QList<SpaceMessage>> fetching = m_service.fetchMessages(key);
    QList<SpaceMessage> list = co_await std::move(fetching);
    if (!self || !ticket.isCurrent())
        co_return;
    QStringList senders;
    // An id is added once per message, so a sender of three messages appears three times in the
    // request.
    for (const SpaceMessage& m : list)
        if (SupportInboxRules::showsProfile(m))
            senders.append(*m.senderId);
    QHash<QString, MessagesService::SenderProfile> profiles;
    if (!senders.isEmpty()) {
        QCoro::Task<QHash<QString, MessagesService::SenderProfile>> reading =
            m_service.fetchSenderProfiles(senders);
        profiles = co_await std::move(reading);
        if (!self || !ticket.isCurrent())
            co_return;
    }
    // List and profiles are swapped together with no wait between them, so tiles never pair new
    // messages with the profiles of an earlier load. The reset comes after both.
    m_messages = std::move(list);
    m_profiles = std::move(profiles);
    m_list->reset();
    showView();
    Q_EMIT loaded();
}

void HalvioMessagesDashboardPage::selectGroup(const QString& key) {
    // Brings the chips in line when the group is chosen from code rather than by a click.
    // setChecked() does not emit clicked, so this does not call back into selectGroup(). In an
    // exclusive group the old chip is released by checking the new one.
    for (QAbstractButton* chip : m_chips->buttons())
        chip->setChecked(chip->objectName() == u"inbox_chip_"_s + key);
    // Choosing the current group again starts no new load.
    if (key == m_selected)
        return;
    m_selected = key;
    spawn(_loadMessages(), u"support inbox group"_s);
}

// The message is taken by value so that it lives in the coroutine's frame through the waits and
// through the reload that replaces m_messages.
QCoro::Task<> HalvioMessagesDashboardPage::_openMessage(SpaceMessage message) {
    QPointer self{this};
    // A message already read skips both the marking and the reload and opens straight away.
    if (message.isNew()) {
        QCoro::Task<bool> marking = m_service.markAsRead(message.id);
        co_await std::move(marking);
        if (!self)
            co_return;
        QCoro::Task<> reloading = _loadMessages();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    showSnackBar(this, u"رسالة من: "_s + message.senderName);
    QString shown = message.senderName;
    if (SupportInboxRules::showsProfile(message)) {
        // Looked up after the reload, in the profiles held now; with no profile or an empty
        // display name the typed name stays.
        const auto it = m_profiles.constFind(*message.senderId);
        if (it != m_profiles.cend() && !it->displayName.isEmpty())
            shown = it->displayName;
    }
    showFullMessage(message, shown);
}

// Shows the account's name in the title and, apart from it, the name and email the sender typed,
// labelled as unverified. The two can differ, and the reader must be able to tell them apart.
void HalvioMessagesDashboardPage::showFullMessage(const SpaceMessage& message,
                                                  const QString& shownName) {
    auto* content = new QWidget;
    content->setObjectName(u"support_message_full"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    auto* title =
        InfoStyle::label(u"رسالة من: "_s + shownName, 17, true, InfoStyle::primary(), content);
    title->setObjectName(u"support_message_full_title"_s);
    col->addWidget(title);
    QString typed = u"الاسم المكتوب: "_s + message.senderName;
    if (message.senderEmail && !message.senderEmail->isEmpty())
        typed += u"\nالبريد المكتوب: "_s + *message.senderEmail;
    typed += u"\n(غير موثق)"_s;
    col->addWidget(InfoStyle::label(typed, 12, false, InfoStyle::secondary(), content));
    col->addWidget(InfoStyle::label(message.createdAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s),
                                    12, false, InfoStyle::secondary(), content));
    auto* text = new QPlainTextEdit(content);
    text->setObjectName(u"support_message_full_text"_s);
    text->setReadOnly(true);
    // Set as plain text, so markup in a message appears as literal characters.
    text->setPlainText(message.content);
    text->setMinimumHeight(200);
    col->addWidget(text, 1);
    auto* close = new QPushButton(u"إغلاق"_s, content);
    close->setObjectName(u"support_message_full_close"_s);
    connect(close, &QPushButton::clicked, close, [close] { closeDialog(close); });
    col->addWidget(close, 0, Qt::AlignLeft);
    DialogOptions options;
    options.maxWidth = 640;
    showDialog(this, content, options);
}

} // namespace halvio
