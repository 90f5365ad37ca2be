/*
 * Builds a collapsible card whose header button shows or hides a body of rows, and paints a
 * rounded surface with a shadow behind them. The constructor filters the children it is handed,
 * and with none kept it stops before making a header or body. Header clicks and outside callers
 * both go through setExpanded, which keeps the flag and the body's visibility in step.
 */
#include "app/profiles/card/profile_section.h"

#include "app/profiles/card/profile_card_style.h"
#include "platform/ui/icons.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QWidget* ProfileSection::emptyBox() {
    auto* box = new QWidget;
    box->setFixedSize(0, 0);
    return box;
}

bool ProfileSection::isEmptyBox(const QWidget* widget) {
    // The maximum size is tested because setFixedSize(0, 0) sets it at once, before a layout has
    // run.
    return !widget || widget->maximumWidth() == 0 || widget->maximumHeight() == 0;
}

ProfileSection::ProfileSection(const QString& title, const QString& icon, QList<QWidget*> children,
                               bool initiallyExpanded, QWidget* parent)
    : QWidget(parent)
    , m_title(title) {
    setObjectName(u"section_"_s + title);
    for (QWidget* child : children) {
        if (isEmptyBox(child))
            delete child;
        else
            m_rows.append(child);
    }
    if (m_rows.isEmpty()) {
        // Takes the same zero fixed size as emptyBox(), so isEmptyBox() holds for this section
        // too.
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(u"sectionHeader"_s);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setIcon(Icons::icon(icon, ProfileCardStyle::primaryText(this), 22));
    m_header->setText(title);
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setMinimumHeight(48);
    QFont f = m_header->font();
    f.setBold(true);
    m_header->setFont(f);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 8);
    body->setSpacing(0);
    auto* line = new QFrame(m_body);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: %1;"_s.arg(ProfileCardStyle::border(this).name()));
    body->addWidget(line);
    for (QWidget* row : m_rows)
        body->addWidget(row);
    layout->addWidget(m_body);
    setExpanded(initiallyExpanded);
}

void ProfileSection::setExpanded(bool expanded) {
    m_expanded = expanded;
    // An empty section left its constructor without a body.
    if (m_body)
        m_body->setVisible(expanded);
}

void ProfileSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ProfileCardStyle::dark(this);
    // The bottom inset leaves room for the shadow: an inset of 3 with a shift of 2 (dark), or of 2
    // with a shift of 1 (light), ends it 1 pixel inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, dark ? -3 : -2);
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    // Raised a little more in the dark theme, where a shadow barely shows.
    p.fillPath(path.translated(0, dark ? 2 : 1), QColor(0, 0, 0, dark ? 90 : 22));
    p.fillPath(path, ProfileCardStyle::surface(this));
}

} // namespace halvio
