#include "app/profiles/card/bio_view.h"

#include "app/profiles/card/profile_card_style.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/profile_link_opener.h"
#include "platform/ui/spawn.h"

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
    QString html;
    for (const auto& piece : ProfileCardText::bioSegments(bio)) {
        const QString text = piece.text.toHtmlEscaped().replace(u'\n', u"<br>"_s);
        if (piece.address.isEmpty()) {
            html += u"<span style=\"color:#757575\">"_s + text + u"</span>"_s;
            continue;
        }
        // The anchor carries only the index: the address itself never goes through HTML.
        html +=
            u"<a href=\"%1\" style=\"color:#1E88E5; font-weight:600; text-decoration:underline\">"_s
                .arg(m_addresses.size()) +
            text + u"</a>"_s;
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
    if (index >= 0 && index < m_addresses.size())
        spawn(ProfileLinkOpener::launch(this, m_addresses[index], false));
}

void BioView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, ProfileCardStyle::dark(this) ? QColor(0x1B2E1C) : QColor(0xE8F5E9));
}

} // namespace halvio
