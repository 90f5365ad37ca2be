/*
 * Builds one suggestion tile and runs its follow request. The constructor lays out the entry from
 * values worked out by the card rules, then wires the controls. Dismissing and opening a profile
 * only leave as signals, while a follow tap starts _follow(), which awaits the service and updates
 * the entry. The button's look is derived from m_entry.isFollowing and m_requestRunning, so
 * refreshFollowButton() has to run after either changes.
 */
#include "app/social_graph/suggestion_tile.h"

#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_suggestions_card_rules.h"
#include "app/social_graph/suggestion_avatar.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace rules = follow_suggestions_card_rules;

namespace {

// Stands in for people without a picture: the empty address makes each avatar show its fallback.
QWidget* tileMutualIcons(int count, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    for (int i = 0; i < count; ++i)
        l->addWidget(makeSuggestionAvatar(QString(), 20, box));
    return box;
}

QLabel* tileSmallText(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel would guess the format and could render markup found in the text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    return label;
}

QLabel* tileChip(const QString& text, QWidget* parent) {
    auto* chip = new QLabel(text, parent);
    chip->setObjectName(u"mutualsChip"_s);
    chip->setAlignment(Qt::AlignCenter);
    chip->setMargin(2);
    chip->setFrameShape(QFrame::StyledPanel);
    return chip;
}

} // namespace

SuggestionTile::SuggestionTile(DirectoryUser entry, Options options, QWidget* parent)
    : QFrame(parent)
    , m_entry(std::move(entry))
    , m_options(std::move(options)) {
    setObjectName(u"suggestionTile"_s);
    setAccessibleName(u"suggestionTile_"_s + m_entry.id);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kWidth);
    // One instant serves both the upper mutuals and the join date, so the two can't disagree; a
    // caller can fix it through the options.
    const QDateTime now = m_options.now.isValid() ? m_options.now : QDateTime::currentDateTimeUtc();
    const QString name = rules::displayName(m_entry);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(makeSuggestionAvatar(m_entry.avatarUrl, 32, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    auto* nameLabel = new QLabel(name, this);
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setObjectName(u"suggestionName"_s);
    QFont bold = nameLabel->font();
    bold.setBold(true);
    bold.setPixelSize(14);
    nameLabel->setFont(bold);
    nameLabel->setMinimumWidth(0);
    // With its width hint ignored and no minimum, a long name gives up space to the badges instead
    // of pushing them out of the fixed-width tile.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLine->addWidget(nameLabel, 1);
    if (m_entry.isVerified)
        nameLine->addWidget(new IconLabel(u"verified"_s, 12, QColor(0x19, 0x76, 0xD2), this));
    if (m_entry.isGoldVerified)
        nameLine->addWidget(new IconLabel(u"verified"_s, 12, QColor(0xF9, 0xA8, 0x25), this));
    names->addLayout(nameLine);

    // The rules decide what this line holds; each part is added only if they filled it, and the
    // stretch keeps the parts together at the leading edge.
    const rules::UpperMutuals upper = rules::upperMutuals(m_entry, now);
    auto* upperLine = new QHBoxLayout;
    upperLine->setSpacing(2);
    for (const QString& picture : upper.pictures)
        upperLine->addWidget(makeSuggestionAvatar(picture, 20, this));
    if (upper.icons > 0)
        upperLine->addWidget(tileMutualIcons(upper.icons, this));
    if (!upper.chip.isEmpty())
        upperLine->addWidget(tileChip(upper.chip, this));
    if (!upper.text.isEmpty())
        upperLine->addWidget(tileSmallText(upper.text, u"upperMutualsText"_s, this));
    upperLine->addStretch(1);
    names->addLayout(upperLine);
    header->addLayout(names, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"dismissSuggestion"_s);
    m_close->setAccessibleName(u"dismissSuggestion_"_s + m_entry.id);
    m_close->setIcon(Icons::icon(u"close"_s, QColor(0x75, 0x75, 0x75), 16));
    m_close->setAutoRaise(true);
    m_close->setToolTip(u"إخفاء"_s);
    header->addWidget(m_close, 0, Qt::AlignTop);
    root->addLayout(header);

    // The picture band: the avatar filling it, or a person icon on grey.
    m_band = new QFrame(this);
    m_band->setObjectName(u"suggestionPicture"_s);
    m_band->setFixedHeight(90);
    m_band->setCursor(Qt::PointingHandCursor);
    // The grey Window colour is painted only with this on; a plain frame leaves its background to
    // the parent.
    m_band->setAutoFillBackground(true);
    QPalette grey = m_band->palette();
    grey.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    m_band->setPalette(grey);
    auto* band = new QStackedLayout(m_band);
    auto* bandIcon = new QWidget(m_band);
    auto* bandIconLayout = new QVBoxLayout(bandIcon);
    bandIconLayout->addWidget(new IconLabel(u"person"_s, 48, QColor(0x9E, 0x9E, 0x9E), bandIcon), 0,
                              Qt::AlignCenter);
    // The icon is the first layer, so it shows when there is no address; a picture is put in front
    // and gives way again on Error.
    band->addWidget(bandIcon);
    if (!m_entry.avatarUrl.trimmed().isEmpty()) {
        auto* picture = new NetworkImage(m_band);
        picture->setFit(NetworkImage::Fit::Cover);
        picture->setCornerRadius(6);
        picture->setUrl(QUrl(m_entry.avatarUrl));
        band->addWidget(picture);
        band->setCurrentWidget(picture);
        connect(picture, &NetworkImage::stateChanged, this,
                [band, bandIcon, picture](NetworkImage::State state) {
                    band->setCurrentWidget(state == NetworkImage::State::Error
                                               ? bandIcon
                                               : static_cast<QWidget*>(picture));
                });
    }
    // A QFrame has no clicked signal, so taps on the band are picked up in eventFilter().
    m_band->installEventFilter(this);
    root->addWidget(m_band);

    auto* join =
        tileSmallText(rules::joinDate(m_entry.createdAt, now), u"suggestionJoined"_s, this);
    QFont italic = join->font();
    italic.setItalic(true);
    join->setFont(italic);
    root->addWidget(join);

    m_follow = new QPushButton(this);
    m_follow->setObjectName(u"suggestionFollow"_s);
    m_follow->setAccessibleName(u"suggestionFollow_"_s + m_entry.id);
    m_follow->setProperty("role", u"filled"_s);
    root->addWidget(m_follow);

    const rules::LowerMutuals lower = rules::lowerMutuals(m_entry);
    auto* lowerBox = new QWidget(this);
    lowerBox->setObjectName(u"lowerMutuals"_s);
    auto* lowerLine = new QHBoxLayout(lowerBox);
    lowerLine->setContentsMargins(0, 0, 0, 0);
    lowerLine->setSpacing(2);
    for (const QString& picture : lower.pictures)
        lowerLine->addWidget(makeSuggestionAvatar(picture, 20, lowerBox));
    if (lower.icons > 0)
        lowerLine->addWidget(tileMutualIcons(lower.icons, lowerBox));
    lowerLine->addWidget(tileSmallText(lower.text, u"lowerMutualsText"_s, lowerBox));
    lowerLine->addStretch(1);
    // The box is built in any case and only hidden when the rules say there is nothing to show.
    lowerBox->setVisible(lower.shown);
    root->addWidget(lowerBox);
    root->addStretch(1);

    // The tile doesn't remove itself: it passes on the id, and its owner answers through
    // setDismissing().
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_dismissing)
            Q_EMIT closeRequested(m_entry.id);
    });
    // The running flag keeps a second tap from starting another request before the first is
    // answered.
    connect(m_follow, &QPushButton::clicked, this, [this] {
        if (!m_requestRunning)
            spawn(_follow(), u"suggestion follow"_s);
    });
    refreshFollowButton();
}

FollowRequestService& SuggestionTile::follows() const {
    // Dereferenced unchecked, so the options must carry a service that outlives the tile's
    // requests.
    return *m_options.follows;
}

// Sets the flag that the click handler tests and disables the button, so the two always agree.
void SuggestionTile::setDismissing(bool dismissing) {
    m_dismissing = dismissing;
    m_close->setEnabled(!dismissing);
}

QString SuggestionTile::followLabel() const {
    return m_follow->text();
}

void SuggestionTile::refreshFollowButton() {
    const bool following = m_entry.isFollowing;
    m_follow->setText(following ? u"متابع"_s : u"طلب متابعة"_s);
    const QColor ink = following ? QColor(0x19, 0x76, 0xD2) : QColor(Qt::white);
    // Created on the first call, which the constructor makes once m_follow exists, and reused
    // afterwards.
    if (!m_followSpinner)
        m_followSpinner = new ButtonSpinner(m_follow, ink, 16);
    m_followSpinner->setRunning(m_requestRunning);
    // The icon is left alone during a request and set again only after the spinner has been
    // switched off.
    if (!m_requestRunning)
        m_follow->setIcon(Icons::icon(following ? u"check"_s : u"person_add"_s, ink, 16));
    m_follow->setEnabled(!m_requestRunning);
}

// Acts on the release of the left button and consumes that event; everything else goes on to the
// base class.
bool SuggestionTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_band && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Q_EMIT profileRequested(m_entry.id, rules::displayName(m_entry));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Marks the request as running, awaits the answer, then shows a snack bar and updates the button.
// The flag is cleared before either refresh, since a refresh with it still set would leave the
// button disabled.
QCoro::Task<> SuggestionTile::_follow() {
    QPointer self{this};
    m_requestRunning = true;
    refreshFollowButton();
    // A copy held by the coroutine, so the id stays valid if the tile is destroyed during the
    // wait.
    const QString id = m_entry.id;
    const FollowAnswer answer = co_await follows().sendFollowRequest(id);
    // The tile may have been deleted while the request ran; no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_requestRunning = false;
    SnackBarOptions red;
    red.background = QColor(0xD3, 0x2F, 0x2F);
    red.textColor = Qt::white;
    if (answer.success) {
        if (m_options.playFollowSound)
            m_options.playFollowSound();
        showSnackBar(this, answer.message.isEmpty() ? u"تم إرسال طلب المتابعة"_s : answer.message);
        // Set before the refresh and the signal, so the label changes and a listener reading
        // entry() already sees the person as followed.
        m_entry.isFollowing = true;
        refreshFollowButton();
        // Comes last and uses the local id, so nothing here touches the tile after its listeners
        // have run.
        Q_EMIT followed(id);
    } else {
        showSnackBar(
            this, answer.message.isEmpty() ? u"فشل في إرسال طلب المتابعة"_s : answer.message, red);
        // The entry is unchanged, so the button returns to its earlier label and can be tapped
        // again.
        refreshFollowButton();
    }
}

} // namespace halvio
