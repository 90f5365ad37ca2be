/*
 * Draws the details card, whose whole content is one child widget that is thrown away and built
 * anew from the stored state at each change. The build adds the text lines first, then the social
 * buttons, then the edit button for the owner, leaving out what has no value. The lines carry
 * object names with a common prefix, by which their texts are found again later. Link clicks go to
 * the link opener, while an edit click only leaves as a signal. Without a profile row there is
 * neither content nor a painted frame.
 */
#include "app/profiles/card/profile_details_card.h"

#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/profile_link_opener.h"
#include "app/profiles/card/social_links.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileDetailsCard::ProfileDetailsCard(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"profileDetailsCard"_s);
    // Must exist before build(), which adds the content to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

// The old labels and buttons are deleted at once, so pointers to them must not be kept across this
// call.
void ProfileDetailsCard::setState(const ProfileViewState& state) {
    m_state = state;
    build();
}

QStringList ProfileDetailsCard::lineTexts() const {
    QStringList out;
    if (!m_content)
        return out;
    // The title and the icons are labels too; the name prefix keeps them out of the result.
    for (const QLabel* l : m_content->findChildren<QLabel*>())
        if (l->objectName().startsWith(u"detailsLine"_s))
            out.append(l->text());
    return out;
}

// Needs the column layout that build() sets on m_content first; the cast below relies on its type.
void ProfileDetailsCard::addLine(const QString& icon, const QString& text, const QString& name) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(
        ProfileCardStyle::icon(icon, 20, ProfileCardStyle::secondaryText(this), m_content));
    auto* label = ProfileCardStyle::label(text, 15, QFont::Medium, {}, m_content);
    label->setObjectName(u"detailsLine_"_s + name);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    static_cast<QVBoxLayout*>(m_content->layout())->addLayout(row);
}

void ProfileDetailsCard::build() {
    delete m_content;
    m_content = nullptr;
    // A card not placed yet is shown or hidden by what takes it: shown alone it would open a
    // window of its own for a moment (a list row is built before the list adopts it).
    if (!isWindow())
        setVisible(bool(m_state.profile));
    if (!m_state.profile)
        return;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);
    const auto& s = m_state;
    const auto text = [&s](const QString& key) { return ProfileCardText::textOf(s.field(key)); };

    auto* header = new QHBoxLayout;
    header->addWidget(
        ProfileCardStyle::icon(u"info"_s, 22, ProfileCardStyle::primaryText(this), m_content));
    header->addWidget(ProfileCardStyle::label(u"تفاصيل"_s, 18, QFont::Bold, {}, m_content), 1);
    col->addLayout(header);

    if (const QString category = text(u"profile_category"_s); !category.isEmpty())
        addLine(u"badge"_s, category, u"category"_s);
    const QString country = text(u"country"_s), city = text(u"city"_s);
    if (!country.isEmpty() || !city.isEmpty())
        addLine(u"location_on"_s,
                !country.isEmpty() && !city.isEmpty() ? country + u"، "_s + city
                                                      : (country.isEmpty() ? city : country),
                u"place"_s);
    if (const QString work = text(u"work"_s); !work.isEmpty())
        addLine(u"work"_s, work, u"work"_s);
    // The type is checked as well because textOf would turn a number or boolean into a text that
    // is not empty.
    if (s.field(u"marital_status"_s).isString() && !text(u"marital_status"_s).isEmpty())
        addLine(u"favorite_border"_s, ProfileCardText::maritalWord(s.field(u"marital_status"_s)),
                u"marital"_s);
    // The first ten characters drop a time part: "1990-05-17T00:00:00" is read as "1990-05-17" and
    // shown as 1990/05/17. Empty or unreadable text gives an invalid date and no line.
    const QDate birth = QDate::fromString(text(u"birth_date"_s).left(10), Qt::ISODate);
    if (birth.isValid() && (s.isOwnProfile || s.showBirthDate))
        addLine(u"cake"_s, birth.toString(u"yyyy/MM/dd"_s), u"birth"_s);

    // The buttons are gathered first so that the separator line and the row are added only when
    // there is at least one.
    QList<QToolButton*> socials;
    for (const SocialLinks::Service& service : SocialLinks::services()) {
        const QString address = text(service.key);
        // A service without a tooltip for this card is left out even when the profile has an
        // address for it.
        if (service.detailsTooltip.isEmpty() || address.isEmpty())
            continue;
        auto* b = new QToolButton(m_content);
        b->setObjectName(u"detailsSocial_"_s + service.key);
        b->setToolTip(service.detailsTooltip);
        b->setIcon(SocialLinks::markIcon(service, service.detailsColor, 30));
        b->setIconSize(QSize(30, 30));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        // The address is copied into the handler, which runs long after this loop has ended.
        // Passing false lets failures be told to the viewer.
        connect(b, &QToolButton::clicked, this,
                [this, address] { spawn(ProfileLinkOpener::launch(this, address, false)); });
        socials.append(b);
    }
    if (!socials.isEmpty()) {
        auto* line = new QFrame(m_content);
        line->setFrameShape(QFrame::HLine);
        col->addWidget(line);
        auto* row = new QHBoxLayout;
        // One stretch before each button and one after the last share the free width equally: two
        // buttons get three equal gaps.
        for (QToolButton* b : socials) {
            row->addStretch(1);
            row->addWidget(b);
        }
        row->addStretch(1);
        col->addLayout(row);
    }
    if (s.isOwnProfile) {
        auto* edit =
            new QPushButton(Icons::icon(u"edit"_s, ProfileCardStyle::primaryText(this), 18),
                            u"تعديل التفاصيل"_s, m_content);
        edit->setObjectName(u"detailsEdit"_s);
        connect(edit, &QPushButton::clicked, this, &ProfileDetailsCard::editRequested);
        col->addWidget(edit);
    }
    // A child created under a parent that is already visible starts hidden, so it has to be shown
    // explicitly.
    m_content->show();
}

void ProfileDetailsCard::paintEvent(QPaintEvent*) {
    if (!m_state.profile)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the thin outline on pixel centres and inside the widget: at a
    // width of 300 it runs from 0.5 to 299.5 and isn't cut off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, ProfileCardStyle::surface(this));
    QColor edge = ProfileCardStyle::border(this);
    edge.setAlphaF(0.6);
    p.setPen(edge);
    p.drawPath(path);
}

} // namespace halvio
