/*
 * Offers people to follow as a header, a horizontal strip of tiles and a sheet with the full list.
 * _load picks a source, shuffles it, removes dismissed people and stores the rest in
 * m_suggestions; the changes that add or remove people edit that list and call rebuild, which
 * redraws and emits suggestionsChanged. Tiles are kept by user id, so a redraw reuses those whose
 * person is still listed. Dismissals leave the list at once while the backend call runs on its
 * own, and a snack bar offers the way back. Closing the card empties it and makes later load
 * results and undos do nothing.
 */
#include "app/social_graph/follow_suggestions_card.h"

#include "app/core/screen_opener.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_suggestions_card_rules.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "app/social_graph/suggestion_avatar.h"
#include "app/social_graph/suggestion_tile.h"
#include "app/social_graph/suggestions_sheet.h"
#include "app/social_graph/users_page.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace rules = follow_suggestions_card_rules;

namespace {

// The strip's last tile, leading to the users directory.
class SuggestionsViewAllTile : public QFrame {
public:
    explicit SuggestionsViewAllTile(std::function<void()> onTap, QWidget* parent = nullptr)
        : QFrame(parent)
        , m_onTap(std::move(onTap)) {
        setObjectName(u"viewAllSuggestions"_s);
        setFrameShape(QFrame::StyledPanel);
        setFixedWidth(SuggestionTile::kWidth);
        setCursor(Qt::PointingHandCursor);
        auto* l = new QVBoxLayout(this);
        l->addStretch(1);
        auto* circle = new QFrame(this);
        circle->setFixedSize(64, 64);
        circle->setStyleSheet(
            u"background: %1; border-radius: 32px;"_s.arg(AppTheme::css(circle, u"infoFill"_s)));
        auto* cl = new QVBoxLayout(circle);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(new IconLabel(u"people"_s, 32, QColor(0x19, 0x76, 0xD2), circle), 0,
                      Qt::AlignCenter);
        l->addWidget(circle, 0, Qt::AlignHCenter);
        auto* title = new QLabel(u"عرض جميع الأعضاء"_s, this);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        title->setAlignment(Qt::AlignCenter);
        l->addWidget(title);
        auto* sub = new QLabel(u"اكتشف المزيد من الأشخاص"_s, this);
        sub->setAlignment(Qt::AlignCenter);
        sub->setForegroundRole(QPalette::PlaceholderText);
        l->addWidget(sub);
        l->addStretch(1);
    }

protected:
    // The base class is called after the callback, so the callback must not delete this tile
    // directly.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Fisher-Yates shuffle: walking from the end, each position swaps with a random one from 0 to i,
// itself included, which makes every order equally likely. For four items i runs 3, 2, 1. Lists of
// zero or one item never enter the loop.
void shuffleSuggestions(QList<DirectoryUser>& list) {
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, QRandomGenerator::global()->bounded(i + 1));
}

} // namespace

FollowSuggestionsCard::FollowSuggestionsCard(std::function<void()> onClose, Options options,
                                             QWidget* parent)
    : QFrame(parent)
    , m_onClose(std::move(onClose))
    , m_options(std::move(options)) {
    setObjectName(u"followSuggestionsCard"_s);
    setFrameShape(QFrame::StyledPanel);
    // A card among the feed's items: as tall as its strip, never stretched.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 10, 12, 10);
    root->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    m_headerAvatars = new QHBoxLayout;
    m_headerAvatars->setSpacing(2);
    header->addLayout(m_headerAvatars);
    m_moreChip = new QPushButton(this);
    m_moreChip->setObjectName(u"allSuggestionsChip"_s);
    m_moreChip->setFlat(true);
    m_moreChip->setFixedHeight(24);
    m_moreChip->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_moreChip);
    header->addStretch(1);
    m_headerText = new QLabel(this);
    m_headerText->setObjectName(u"suggestionsHeaderText"_s);
    m_headerText->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(m_headerText);
    root->addLayout(header);

    m_titleRow = new QWidget(this);
    auto* title = new QHBoxLayout(m_titleRow);
    title->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(u"أشخاص قد تعرفهم"_s, m_titleRow);
    titleLabel->setObjectName(u"suggestionsTitle"_s);
    QFont tf = titleLabel->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    titleLabel->setFont(tf);
    title->addWidget(titleLabel, 1);
    auto* closeButton = new QToolButton(m_titleRow);
    closeButton->setObjectName(u"closeSuggestions"_s);
    closeButton->setIcon(Icons::icon(u"close"_s, QColor(0x75, 0x75, 0x75), 20));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(u"إغلاق"_s);
    title->addWidget(closeButton);
    root->addWidget(m_titleRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"suggestionsStrip"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(kStripHeight);
    auto* stripBody = new QWidget(m_scroll);
    m_strip = new QHBoxLayout(stripBody);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->setSpacing(8);
    m_scroll->setWidget(stripBody);
    root->addWidget(m_scroll);

    // Made once, with the strip's body as parent, and reused by each rebuild. It has to exist
    // before the first rebuild call below, which hides or shows it. Without a Navigator above the
    // card a tap does nothing.
    m_viewAll = new SuggestionsViewAllTile(
        [this] {
            if (Navigator* navigator = Navigator::maybeOf(this))
                navigator->push(new UsersPage(
                    UsersPage::Options{.api = m_options.api, .follows = m_options.follows}));
        },
        stripBody);
    connect(m_moreChip, &QPushButton::clicked, this, [this] { showAllSuggestionsModal(); });
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    // Draws the placeholders first, then starts the read, whose result triggers the next rebuild.
    rebuild();
    spawn(_load(), u"follow suggestions"_s);
}

// A connected listener takes over the navigation; the card opens the profile itself only when
// nobody listens, so a profile is not opened twice.
void FollowSuggestionsCard::openProfile(const QString& userId, const QString& name) {
    if (isSignalConnected(QMetaMethod::fromSignal(&FollowSuggestionsCard::profileRequested)))
        Q_EMIT profileRequested(userId, name);
    else
        ScreenOpener::of(this).openProfile(this, userId, name);
}

SocialGraphApi& FollowSuggestionsCard::api() const {
    return *m_options.api;
}

// A valid time in the options fixes the clock; otherwise each call reads the current UTC time.
QDateTime FollowSuggestionsCard::now() const {
    return m_options.now.isValid() ? m_options.now : QDateTime::currentDateTimeUtc();
}

// Fills the card once, from the first source that serves. The flag "read" tells an empty answer
// from a failed one, since both leave the list empty: empty leads to fetchUsers, failure to the
// paginated directory. If the fallback fails too, the list stays empty and loading still
// completes.
QCoro::Task<> FollowSuggestionsCard::_load() {
    QPointer self{this};
    SocialGraphApi& api = this->api();
    QList<DirectoryUser> list;
    bool read = false;
    try {
        list = co_await api.fetchFollowSuggestions();
        read = true;
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "suggestions unreadable, reading the directory:"
                               << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // Each wait stands alone in its statement: g++ 12 mishandles temporaries (default
    // arguments, conditionals) around a suspension.
    if (read && list.isEmpty()) {
        try {
            const int wanted = 50;
            QList<DirectoryUser> users = co_await api.fetchUsers(wanted);
            // Caps the list at 50 even if more users come back; a shorter list passes unchanged.
            list = users.mid(0, wanted);
        } catch (const std::exception& e) {
            qCDebug(lcSocialGraph) << "directory unreadable:" << ErrorUtils::errorText(e);
        }
    } else if (!read) {
        try {
            const DirectoryCursor start;
            DirectoryPage page = co_await api.fetchUsersPaginated(50, start);
            list = page.users;
        } catch (const std::exception& e) {
            qCDebug(lcSocialGraph) << "directory unreadable:" << ErrorUtils::errorText(e);
        }
    }
    if (!self)
        co_return;
    if (m_options.shuffle)
        m_options.shuffle(list);
    else
        shuffleSuggestions(list);
    // Dismissals hold on every path, the directory's too: a person waved away stays away.
    QStringList dismissed;
    // The dismissals matter only if there is somebody to filter, so an empty list saves this read.
    if (!list.isEmpty())
        dismissed = co_await api.getDismissedSuggestions();
    if (!self)
        co_return;
    m_loaded = true;
    // If the card was closed during the waits, the result is dropped and the list stays empty.
    if (m_visible) {
        m_suggestions = rules::keep(list, dismissed);
        rebuild();
    }
}

// The flag goes down first, so a load still running or a later undo cannot refill the card. The
// callback comes last, after the card's own state is settled, and nothing here touches a member
// once it has run.
void FollowSuggestionsCard::close() {
    m_visible = false;
    m_suggestions.clear();
    rebuild();
    if (m_onClose)
        m_onClose();
}

// Brings the widgets in line with m_visible and m_suggestions. Both branches emit
// suggestionsChanged, so a caller that rebuilds need not emit it again. When hidden, the tiles are
// released through deleteLater, as one of them may be the source of the current call.
void FollowSuggestionsCard::rebuild() {
    setVisible(m_visible);
    if (!m_visible) {
        for (SuggestionTile* tile : std::as_const(m_tiles))
            tile->deleteLater();
        m_tiles.clear();
        Q_EMIT suggestionsChanged();
        return;
    }
    rebuildHeader();
    rebuildStrip();
    Q_EMIT suggestionsChanged();
}

void FollowSuggestionsCard::rebuildHeader() {
    // The avatars are made afresh each time and nothing is connected to them here, so they can be
    // deleted on the spot, unlike the tiles.
    while (QLayoutItem* item = m_headerAvatars->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DirectoryUser& u : m_suggestions.mid(0, rules::kHeaderAvatars))
        m_headerAvatars->addWidget(makeSuggestionAvatar(u.avatarUrl, 24, this));
    const QString chip = rules::headerChip(int(m_suggestions.size()));
    m_moreChip->setText(chip);
    m_moreChip->setVisible(!chip.isEmpty());
    m_headerText->setText(rules::headerText(m_suggestions));
    // The close button sits in this row, so it is hidden along with the title while there are no
    // suggestions.
    m_titleRow->setVisible(!m_suggestions.isEmpty());
}

// Creates and wires one tile; rebuildStrip calls it only for people who have no tile yet. Without
// a sound callback in the options, the shared SoundService plays.
SuggestionTile* FollowSuggestionsCard::makeTile(const DirectoryUser& entry) {
    SuggestionTile::Options options;
    options.follows = m_options.follows;
    options.playFollowSound = m_options.playFollowSound ? m_options.playFollowSound : [] {
        SoundService::instance().playFollowSound();
    };
    options.now = m_options.now;
    auto* tile = new SuggestionTile(entry, options);
    connect(tile, &SuggestionTile::closeRequested, this,
            [this](const QString& id) { dismissTile(id); });
    connect(tile, &SuggestionTile::profileRequested, this, &FollowSuggestionsCard::openProfile);
    // A follow from a tile only marks the person in the list: the tile stays in the strip and no
    // rebuild is needed. A follow from the sheet, by contrast, removes the person.
    connect(tile, &SuggestionTile::followed, this, [this](const QString& id) {
        for (DirectoryUser& u : m_suggestions)
            if (u.id == id)
                u.isFollowing = true;
        Q_EMIT suggestionsChanged();
    });
    return tile;
}

void FollowSuggestionsCard::rebuildStrip() {
    // Tiles stay with their people, so a rebuild keeps a running request and never reads.
    while (QLayoutItem* item = m_strip->takeAt(0))
        delete item;
    qDeleteAll(m_placeholders);
    m_placeholders.clear();
    QHash<QString, SuggestionTile*> kept;
    for (const DirectoryUser& u : std::as_const(m_suggestions)) {
        // A repeated id gets one tile. For A, B, A the second A is skipped; without this check its
        // tile would already be taken from m_tiles and a second one would be built.
        if (kept.contains(u.id))
            continue;
        // Taking the tile out means that whatever remains in m_tiles after the loop belongs to
        // people no longer listed.
        SuggestionTile* tile = m_tiles.take(u.id);
        if (!tile)
            tile = makeTile(u);
        kept.insert(u.id, tile);
        m_strip->addWidget(tile);
        tile->show();
    }
    // A tile may be the sender of the change that removes it: it goes on the next turn.
    for (SuggestionTile* tile : std::as_const(m_tiles)) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles = kept;
    if (m_suggestions.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            auto* placeholder = new QFrame;
            placeholder->setObjectName(u"suggestionPlaceholder"_s);
            placeholder->setFrameShape(QFrame::StyledPanel);
            placeholder->setFixedWidth(SuggestionTile::kWidth);
            auto* l = new QVBoxLayout(placeholder);
            l->addWidget(new LoadingSpinner(24), 0, Qt::AlignCenter);
            m_strip->addWidget(placeholder);
            m_placeholders.append(placeholder);
        }
        m_viewAll->hide();
    } else {
        // Added after the tiles on each rebuild, so it stays the last one.
        m_strip->addWidget(m_viewAll);
        m_viewAll->show();
    }
    // The old stretch was removed with the other items, so a new one is needed to keep the tiles
    // packed at the start of the strip.
    m_strip->addStretch(1);
}

// The lambda captures nothing and takes its values as parameters. Parameters are copied into the
// coroutine's frame, while captures would live in the temporary lambda object and be gone when the
// call resumes. It does not use the card either, so the call can outlast it; only the api object
// must stay alive.
void FollowSuggestionsCard::_persistDismiss(const QString& userId) {
    spawn([](SocialGraphApi* api,
             QString id) -> QCoro::Task<> { co_await api->dismissSuggestion(id); }(&api(), userId),
          u"suggestion dismissal"_s);
}

// Handles the close button of a tile. An unknown id or a tile already on its way out is ignored,
// so a double tap sends one dismissal.
void FollowSuggestionsCard::dismissTile(const QString& userId) {
    SuggestionTile* tile = m_tiles.value(userId);
    if (!tile || tile->isDismissing())
        return;
    tile->setDismissing(true);
    // Copied before the rebuild, which schedules the tile for deletion; the undo action needs the
    // person's data later.
    const DirectoryUser entry = tile->entry();
    _persistDismiss(userId);
    m_suggestions.removeIf([&](const DirectoryUser& u) { return u.id == userId; });
    rebuild();
    SnackBarOptions options;
    options.durationMs = 0;
    options.actionLabel = u"تراجع"_s;
    QPointer self{this};
    // The snack bar may outlive the card, so the action holds a QPointer and its own copy of the
    // person. Position 0 puts the person back at the front of the strip.
    options.action = [self, entry] {
        if (self)
            self->undoDismiss(entry, 0);
    };
    showSnackBar(this, u"تم إخفاء الاقتراح"_s, options);
}

// Puts a dismissed person back and withdraws the dismissal at the backend. Their old tile has left
// m_tiles by then, so the rebuild makes a new one that is not marked as dismissing. On a closed
// card it does nothing.
void FollowSuggestionsCard::undoDismiss(const DirectoryUser& entry, qsizetype position) {
    if (!m_visible)
        return;
    const bool present = std::any_of(m_suggestions.begin(), m_suggestions.end(),
                                     [&](const DirectoryUser& u) { return u.id == entry.id; });
    if (!present) {
        // The list may have shrunk since the dismissal: position 5 in a list of 3 becomes 3, the
        // end.
        m_suggestions.insert(std::clamp<qsizetype>(position, 0, m_suggestions.size()), entry);
        rebuild();
    }
    spawn(
        [](SocialGraphApi* api, QString id) -> QCoro::Task<> {
            co_await api->undoDismissSuggestion(id);
        }(&api(), entry.id),
        u"suggestion undo"_s);
}

void FollowSuggestionsCard::showAllSuggestionsModal() {
    BottomSheetOptions options;
    options.heightFraction = 0.5;
    options.minDragFraction = 0.25;
    options.maxDragFraction = 1.0;
    options.maxHeightFraction = 1.0;
    showBottomSheet(this, new SuggestionsSheet(this), options);
}

// Refuses an empty id, a request still running and a person already followed here. The coroutine
// records the id before its first wait and starts running at once, so a second tap straight after
// the first is caught.
void FollowSuggestionsCard::followFromSheet(const QString& userId) {
    if (userId.isEmpty() || m_inFlight.contains(userId) || m_followed.contains(userId))
        return;
    spawn(_followFromSheet(userId), u"suggestion follow from the sheet"_s);
}

QCoro::Task<> FollowSuggestionsCard::_followFromSheet(QString userId) {
    QPointer self{this};
    m_inFlight.insert(userId);
    // Tells listeners that the id is now in flight; the list itself has not changed yet.
    Q_EMIT suggestionsChanged();
    FollowRequestService& follows = *m_options.follows;
    const FollowAnswer answer = co_await follows.sendFollowRequest(userId);
    if (!self)
        co_return;
    // Cleared on both outcomes, so a failed request can be tried again, while m_followed blocks
    // another one after success.
    m_inFlight.remove(userId);
    if (answer.success) {
        m_followed.insert(userId);
        m_suggestions.removeIf([&](const DirectoryUser& u) { return u.id == userId; });
        rebuild();
    } else {
        // Success is announced by rebuild; failure changes no list, so the end of the request has
        // to be signalled here.
        Q_EMIT suggestionsChanged();
    }
    SnackBarOptions options;
    if (!answer.success) {
        options.background = QColor(0xD3, 0x2F, 0x2F);
        options.textColor = Qt::white;
    }
    // Used only when the answer brings no message of its own.
    const QString fallback =
        answer.success ? u"تم إرسال طلب المتابعة"_s : u"فشل في إرسال طلب المتابعة"_s;
    showSnackBar(this, answer.message.isEmpty() ? fallback : answer.message, options);
}

// Dismisses by list position, not by tile, so the undo can restore the same place: someone removed
// from index 2 returns to index 2 if the list is still long enough.
void FollowSuggestionsCard::dismissFromSheet(const QString& userId) {
    const auto it = std::find_if(m_suggestions.begin(), m_suggestions.end(),
                                 [&](const DirectoryUser& u) { return u.id == userId; });
    if (it == m_suggestions.end())
        return;
    const qsizetype position = it - m_suggestions.begin();
    // Copied before removeAt, which invalidates the iterator.
    const DirectoryUser entry = *it;
    m_suggestions.removeAt(position);
    _persistDismiss(userId);
    rebuild();
    SnackBarOptions options;
    options.durationMs = 0;
    options.actionLabel = u"تراجع"_s;
    QPointer self{this};
    options.action = [self, entry, position] {
        if (self)
            self->undoDismiss(entry, position);
    };
    showSnackBar(this, u"تم إخفاء الاقتراح"_s, options);
}

} // namespace halvio
