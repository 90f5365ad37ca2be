/*
 * Draws one community as a card whose widgets are made once and then rewritten from a State value.
 * build() creates the fixed parts from the community, applyState() writes what the state changes
 * and ends in applyTheme(), which settles the colours. setState() is the way in for later changes
 * and does nothing when the new state equals the old. The card changes no membership or favourite
 * by itself: clicks only emit signals, and the result comes back as a new State. A theme change
 * runs applyTheme() alone, so the preview lines are not rebuilt.
 */
#include "app/communities/community_card.h"

#include "app/communities/community_pill.h"

#include "app/core/app_theme.h"
#include "app/core/button_spinner.h"
#include "app/profiles/card/wrap_layout.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The hub's accent, a deep red, and the pill colours of the counters.
const QColor kAccent(0xB7, 0x1C, 0x1C);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kBlueGrey(0x54, 0x6E, 0x7A);
const QColor kTeal(0x00, 0x89, 0x7B);

// Takes the colour by value, so the shared constants stay opaque.
QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

// Decides whether setState() has any work to do, so a field that changes the look has to be
// compared here or its change will not show. The sizes of the preview lists are compared first,
// which keeps the index in the loop below valid for both lists.
bool CommunityCard::State::operator==(const State& o) const {
    if (!(activity == o.activity) || member != o.member || favorite != o.favorite ||
        pending != o.pending || busy != o.busy || previewOpen != o.previewOpen ||
        previewLoading != o.previewLoading || previews.size() != o.previews.size())
        return false;
    // Posts are matched by id and content only. A difference in another field, such as the
    // creation time, does not cause a redraw by itself.
    for (qsizetype i = 0; i < previews.size(); ++i)
        if (previews.at(i).id != o.previews.at(i).id ||
            previews.at(i).content != o.previews.at(i).content)
            return false;
    return true;
}

CommunityCard::CommunityCard(Community community, State state, QWidget* parent)
    : QFrame(parent)
    , m_community(std::move(community))
    , m_state(std::move(state)) {
    setObjectName(u"communityCard_"_s + m_community.id);
    setCursor(Qt::PointingHandCursor);
    // build() has to come first, as applyState() writes straight into the widgets it creates.
    build();
    applyState();
    AppTheme::onThemeChange(this, [this] {
        // applyTheme() repaints the heart only when its filled state differs from the remembered
        // one. After a theme change that state is the same but the colours are not, so the memory
        // is cleared to force a new icon. The join button needs no such reset, because its
        // remembered sheet contains the colours.
        m_heartFilled.reset();
        applyTheme();
    });
}

void CommunityCard::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    const QString avatar = m_community.avatarUrl.value_or(QString());
    const QString cover = m_community.coverUrl.value_or(QString());
    // The avatar comes first, the cover stands in for it, and with neither the card shows a letter
    // tile of the same size, so the texts beside it keep their place.
    if (!avatar.isEmpty() || !cover.isEmpty()) {
        auto* picture = new NetworkImage(QUrl(avatar.isEmpty() ? cover : avatar), this);
        picture->setObjectName(u"communityCardPicture"_s);
        picture->setFixedSize(60, 60);
        // The shape tells the two apart: an avatar is cut to a circle, a cover to a rounded
        // square.
        if (!avatar.isEmpty())
            picture->setCircle(true);
        else
            picture->setCornerRadius(14);
        top->addWidget(picture, 0, Qt::AlignTop);
    } else {
        auto* letter = new QLabel(CommunityHubRules::initialOf(m_community.name), this);
        letter->setObjectName(u"communityCardInitial"_s);
        letter->setFixedSize(60, 60);
        letter->setAlignment(Qt::AlignCenter);
        QFont f = letter->font();
        f.setPixelSize(22);
        f.setBold(true);
        letter->setFont(f);
        letter->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 14px; }"_s.arg(
            AppTheme::css(kAccent), AppTheme::css(withAlpha(kAccent, 0.12))));
        top->addWidget(letter, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new QLabel(m_community.name, this);
    name->setObjectName(u"communityCardName"_s);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    name->setFont(bold);
    name->setWordWrap(true);
    texts->addWidget(name);
    const QString description = m_community.description.value_or(QString());
    if (!description.isEmpty()) {
        auto* d = new QLabel(this);
        d->setObjectName(u"communityCardDescription"_s);
        d->setWordWrap(true);
        // Two lines at most.
        const QFontMetrics fm(d->font());
        // The height is capped in pixels: with a line spacing of 17 the label gets at most 36, and
        // further lines are cut off.
        d->setMaximumHeight(fm.lineSpacing() * 2 + 2);
        d->setText(description);
        d->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(d);
    }
    top->addLayout(texts, 1);
    m_heart = new QToolButton(this);
    m_heart->setObjectName(u"communityCardFavorite"_s);
    m_heart->setAutoRaise(true);
    m_heart->setToolTip(u"المفضلة"_s);
    connect(m_heart, &QToolButton::clicked, this, &CommunityCard::favoriteRequested);
    top->addWidget(m_heart, 0, Qt::AlignTop);
    root->addLayout(top);

    auto* pillBox = new QWidget(this);
    auto* pills = new WrapLayout(8, 6, pillBox);
    pills->setContentsMargins(0, 0, 0, 0);
    // Written once from the community. setState() does not touch this number, so a changed member
    // count needs a new card.
    m_pills.append(new CommunityPill(
        u"group"_s, QString::number(m_community.memberCount) + u" عضو"_s, kAccent, pillBox));
    // Both start empty and get their text in applyState(), since activity belongs to the state.
    // They are kept as members for that reason.
    m_dayPill = new CommunityPill(u"bolt"_s, QString(), kOrange, pillBox);
    m_weekPill = new CommunityPill(u"calendar_month"_s, QString(), kBlueGrey, pillBox);
    m_dayPill->setObjectName(u"communityCardDay"_s);
    m_weekPill->setObjectName(u"communityCardWeek"_s);
    m_pills.append(m_dayPill);
    m_pills.append(m_weekPill);
    const QString category = m_community.category.value_or(QString());
    if (!category.isEmpty())
        m_pills.append(new CommunityPill(u"sell"_s, category, kTeal, pillBox));
    // std::as_const keeps the range loop from detaching the shared list.
    for (CommunityPill* p : std::as_const(m_pills))
        pills->addWidget(p);
    root->addWidget(pillBox);

    auto* actions = new QHBoxLayout;
    m_join = new QPushButton(this);
    m_join->setObjectName(u"communityCardJoin"_s);
    m_join->setCursor(Qt::PointingHandCursor);
    m_joinSpinner = new ButtonSpinner(m_join, AppTheme::getTextPrimaryColor(this), 16);
    connect(m_join, &QPushButton::clicked, this, &CommunityCard::membershipRequested);
    actions->addWidget(m_join, 1);
    m_preview = new QPushButton(u"معاينة"_s, this);
    m_preview->setObjectName(u"communityCardPreview"_s);
    m_preview->setFlat(true);
    m_preview->setCursor(Qt::PointingHandCursor);
    connect(m_preview, &QPushButton::clicked, this, &CommunityCard::previewRequested);
    actions->addWidget(m_preview);
    root->addLayout(actions);

    m_previewBox = new QWidget(this);
    m_previewBox->setObjectName(u"communityCardPreviewBox"_s);
    m_previewLines = new QVBoxLayout(m_previewBox);
    m_previewLines->setContentsMargins(0, 8, 0, 0);
    m_previewLines->setSpacing(6);
    root->addWidget(m_previewBox);
}

void CommunityCard::setState(const State& state) {
    // Leaving early keeps the open preview from being torn down and rebuilt when nothing has
    // changed.
    if (state == m_state)
        return;
    m_state = state;
    applyState();
}

// Brings every state-dependent widget in line with m_state. It can run any number of times,
// because it empties the preview before filling it again.
void CommunityCard::applyState() {
    m_dayPill->setText(QString::number(m_state.activity.posts24h) + u" منشور / 24س"_s);
    m_weekPill->setText(QString::number(m_state.activity.posts7d) + u" منشور / أسبوع"_s);
    // The label is blank while busy, so that the spinner stands alone on the button.
    m_join->setText(m_state.busy ? QString()
                                 : CommunityHubRules::joinLabel(m_state.member, m_state.pending));
    // A running request or a pending one blocks further clicks, so membershipRequested() is not
    // emitted again in the meantime.
    m_join->setEnabled(!m_state.busy && !m_state.pending);
    m_joinSpinner->setRunning(m_state.busy);
    m_preview->setIcon(Icons::icon(m_state.previewOpen ? u"expand_less"_s : u"expand_more"_s,
                                   AppTheme::getIconColor(this), 18));

    // takeAt() gives up the layout item but not its widget, which remains a child of the preview
    // box. Both have to be deleted, or the old lines would stay visible under the new ones.
    while (QLayoutItem* item = m_previewLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_previewBox->setVisible(m_state.previewOpen);
    if (m_state.previewOpen) {
        // Loading is tested before emptiness, so the "no recent posts" line does not appear while
        // the posts are still on their way.
        if (m_state.previewLoading) {
            auto* bar = new QProgressBar(m_previewBox);
            bar->setObjectName(u"communityCardPreviewLoading"_s);
            // An equal minimum and maximum of 0 turns the bar into a moving busy indicator without
            // a percentage.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(2);
            m_previewLines->addWidget(bar);
        } else if (m_state.previews.isEmpty()) {
            auto* none = new QLabel(u"لا توجد منشورات حديثة"_s, m_previewBox);
            none->setObjectName(u"communityCardNoPreview"_s);
            none->setForegroundRole(QPalette::PlaceholderText);
            m_previewLines->addWidget(none);
        } else {
            // Taken once so that all lines measure their age from the same moment. The ages stay
            // as they are until the next rebuild.
            const QDateTime now = QDateTime::currentDateTime();
            for (const CommunityPostPreview& p : std::as_const(m_state.previews)) {
                auto* line = new QWidget(m_previewBox);
                line->setObjectName(u"communityCardPreviewLine"_s);
                auto* l = new QHBoxLayout(line);
                l->setContentsMargins(0, 0, 0, 0);
                auto* chevron = new QLabel(line);
                chevron->setPixmap(Icons::pixmap(u"chevron_left"_s, Qt::gray, 16));
                l->addWidget(chevron);
                auto* text = new QLabel(line);
                // simplified() turns line breaks and runs of spaces into single spaces, so a post
                // of several paragraphs fits on one line.
                const QString full = CommunityHubRules::previewText(p).simplified();
                // Cut to 260 pixels by the label's own font, with the uncut text in the tooltip.
                text->setText(text->fontMetrics().elidedText(full, Qt::ElideRight, 260));
                text->setToolTip(full);
                l->addWidget(text, 1);
                auto* age =
                    new QLabel(CommunityHubRules::formatPreviewTime(p.createdAt, now), line);
                age->setForegroundRole(QPalette::PlaceholderText);
                l->addWidget(age);
                m_previewLines->addWidget(line);
            }
        }
    }
    // The colours of the heart and the join button depend on the state too, so this follows every
    // state change as well as every theme change.
    applyTheme();
}

void CommunityCard::applyTheme() {
    const QColor red = AppTheme::getErrorColor(this);
    // An empty optional differs from both true and false, so the first call, and the first after a
    // reset, sets the icon.
    if (m_heartFilled != m_state.favorite) {
        m_heartFilled = m_state.favorite;
        m_heart->setIcon(m_state.favorite ? Icons::icon(u"favorite"_s, red, 22)
                                          : Icons::icon(u"favorite_border"_s,
                                                        AppTheme::getTextSecondaryColor(this), 22));
    }
    // Red marks the button that would leave. A member whose request is pending gets the highlight
    // colour like a non-member, though the disabled rule of the sheet then takes over.
    const QColor joinColor =
        m_state.member && !m_state.pending ? red : palette().color(QPalette::Highlight);
    const QString sheet =
        u"QPushButton { color: %1; border: 1px solid %1; border-radius: 10px;"
        " padding: 6px 12px; background: transparent; }"
        " QPushButton:disabled { color: %2; border-color: %2; }"_s.arg(
            AppTheme::css(joinColor), AppTheme::css(AppTheme::getTextSecondaryColor(this)));
    // Setting a style sheet makes Qt restyle the widget, so an unchanged sheet is not set again.
    if (sheet != m_joinSheet) {
        m_joinSheet = sheet;
        m_join->setStyleSheet(sheet);
    }
    // The frame and background are painted by hand with theme colours, so the card must ask for a
    // repaint itself.
    update();
}

void CommunityCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::getBorderColor(this), 1));
    p.setBrush(AppTheme::getSurfaceColor(this));
    // A 1 pixel pen is centred on its path. Moving the path in by half a pixel puts the border on
    // whole pixels and keeps it inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

void CommunityCard::mouseReleaseEvent(QMouseEvent* event) {
    // Opens on release, and only inside the card, so a press can be taken back by dragging off it.
    // The buttons handle their own clicks.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
