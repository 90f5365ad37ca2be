/*
 * Renders a profile bio as rich text in a rounded box and opens its links. The constructor walks
 * the segments from ProfileCardText, escapes their text and joins them into one HTML string for a
 * single label, while the address of each link goes to m_addresses. A tap comes back as the link's
 * index, which activateLink() turns into an address for ProfileLinkOpener.
 */
#include "app/profiles/card/bio_view.h"

#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/profile_link_opener.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace halvio {

BioView::BioView(const QString& bio, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"profileBio"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(ProfileCardStyle::icon(u"format_quote"_s, 18, QColor(0x43A047), this), 0,
                   Qt::AlignTop);
    const ThemeData::Colors& colors = ThemeData::of(this).colors;
    const QString ink = colors.extra(u"mutedText"_s).name();
    const QString link = colors.extra(u"linkText"_s).name();
    QString html;
    for (const auto& piece : ProfileCardText::bioSegments(bio)) {
        // Escape first, then insert the line breaks: the other way round the break tags would be
        // escaped too and shown as text.
        const QString text = piece.text.toHtmlEscaped().replace(u'\n', u"<br>"_s);
        if (piece.address.isEmpty()) {
            // The bio text is joined on after arg() has run, so a `%1` typed by the user is not
            // taken for a placeholder. The link branch keeps the same order.
            html += u"<span style=\"color:%1\">"_s.arg(ink) + text + u"</span>"_s;
            continue;
        }
        // The anchor carries only the index: the address itself never goes through HTML.
        html += u"<a href=\"%1\" style=\"color:%2; font-weight:600; text-decoration:underline\">"_s
                    .arg(m_addresses.size())
                    .arg(link) +
                text + u"</a>"_s;
        // Appended after the anchor took size() as its index: the first link gets 0 and finds its
        // address at position 0.
        m_addresses.append(piece.address);
    }
    m_text = new QLabel(u"<div dir=\"rtl\">"_s + html + u"</div>"_s, this);
    m_text->setObjectName(u"profileBioText"_s);
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QFont f = m_text->font();
    f.setPixelSize(12);
    m_text->setFont(f);
    connect(m_text, &QLabel::linkActivated, this,
            [this](const QString& href) { activateLink(href.toInt()); });
    row->addWidget(m_text, 1);
}

void BioView::activateLink(int index) {
    // An index outside the list does nothing, so callers need no range check.
    if (index >= 0 && index < m_addresses.size())
        spawn(ProfileLinkOpener::launch(this, m_addresses[index], false));
}

void BioView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, ThemeData::of(this).colors.extra(u"successFill"_s));
}

} // namespace halvio
