/*
 * Draws a tappable row with a link icon, the shortened address and an open icon, and sends a left
 * click through SafeLink. The full address stays in the row beside its shortened label, so opening
 * does not depend on the text shown. A click reaches openLink, which emits opened on success or
 * shows a snack bar on failure.
 */
#include "app/post_card/body/link_row.h"

#include "app/core/app_theme.h"
#include "app/post_card/body/post_colors.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>

namespace halvio {

// The pattern is anchored and case-sensitive: an address with the prefix doubled loses only the
// first one, and an upper-case prefix stays.
QString LinkRow::labelFor(const QString& address) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    QString label = address;
    return label.remove(scheme);
}

LinkRow::LinkRow(const QString& address, QWidget* parent)
    : QFrame(parent)
    , m_address(address)
    , m_label(new QLabel(labelFor(address), this)) {
    setObjectName(QStringLiteral("linkRow"));
    setAccessibleName(QStringLiteral("linkRow"));
    setCursor(Qt::PointingHandCursor);
    AppTheme::onThemeChange(this, [this] {
        // Grey 50 on grey 200 in the light theme; a faint lift of the surface in the dark one.
        setStyleSheet(QStringLiteral("#linkRow { background:%1; border:1px solid %2; "
                                     "border-radius:8px; margin-top:8px; }")
                          .arg(AppTheme::css(this, QStringLiteral("softFill")),
                               AppTheme::css(this, QStringLiteral("softEdge"))));
    });
    auto* layout = new QHBoxLayout(this);
    // The extra 8 at the top matches the style sheet's margin-top, the strip left outside the
    // painted box.
    layout->setContentsMargins(12, 12 + 8, 12, 12);
    layout->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(QStringLiteral("link"), QColor::fromRgba(PostColors::kBlue600),
                                  20, devicePixelRatioF()));
    layout->addWidget(icon);
    m_label->setObjectName(QStringLiteral("linkRowLabel"));
    // Plain text keeps an address that contains markup characters from being rendered as rich
    // text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(ThemeData::of(this).font({14, QFont::Medium, {}}));
    AppTheme::onThemeChange(m_label, [label = m_label] {
        label->setStyleSheet(
            QStringLiteral("color:%1;").arg(AppTheme::css(label, QStringLiteral("linkText"))));
    });
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // With the width hint ignored, a long address cannot widen the row; the label takes what the
    // two icons leave.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_label, 1);
    auto* open = new QLabel(this);
    open->setPixmap(Icons::pixmap(QStringLiteral("open_in_new"), QColor(0x75, 0x75, 0x75), 16,
                                  devicePixelRatioF()));
    layout->addWidget(open);
}

QString LinkRow::label() const {
    return m_label->text();
}

bool LinkRow::openLink() {
    const QUrl url = SafeLink::resolve(m_address);
    // An invalid address stops here before SafeLink::open is called.
    if (!url.isValid() || !SafeLink::open(m_address, m_opener)) {
        showSnackBar(this, QStringLiteral("لا يمكن فتح الرابط"), {.durationMs = 4000});
        return false;
    }
    Q_EMIT opened(url);
    return true;
}

void LinkRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openLink();
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
