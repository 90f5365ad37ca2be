/*
 * Shows a link as a clickable card with an optional picture, a title, a description and an address
 * line. The constructor picks these from the metadata, with the URL as the last resort for the
 * title, and m_hasLabel decides how the title and the address look. A left click runs openLink,
 * which resolves the stored URL again, opens it through SafeLink and emits opened only on success.
 */
#include "app/post_card/body/link_preview.h"

#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace halvio {

namespace {

// Missing metadata, a missing key and a value that is not a string all give an empty string, so
// callers need only one emptiness test.
QString metaText(const std::optional<QJsonObject>& meta, const char* key) {
    if (!meta)
        return {};
    const QJsonValue value = meta->value(QLatin1StringView(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

LinkPreview::LinkPreview(const QString& url, const std::optional<QJsonObject>& meta,
                         QWidget* parent)
    : QFrame(parent)
    , m_url(url)
    , m_title(new QLabel(this))
    , m_description(new QLabel(this))
    , m_address(new QLabel(this)) {
    // The style sheet below selects by this name, so the two must change together.
    setObjectName(QStringLiteral("linkPreview"));
    setAccessibleName(QStringLiteral("linkPreview"));
    setCursor(Qt::PointingHandCursor);
    // The border colour depends on the theme, so the sheet is built in a callback instead of once.
    AppTheme::onThemeChange(this, [this] {
        const QColor border =
            AppTheme::isDark(this) ? AppTheme::getBorderColor(this) : QColor(0xE0, 0xE0, 0xE0);
        setStyleSheet(QStringLiteral("#linkPreview { border:1px solid %1; border-radius:10px; }"
                                     "#linkPreview QLabel { border:none; background:transparent; }")
                          .arg(border.name()));
    });

    // With an empty "label", "display_text" set to "Shop" and "title" set to "Home", the title is
    // "Shop" and the address line shows the host. Without the first two, the title is "Home" and
    // the address line shows the full URL.
    QString label = metaText(meta, "label");
    if (label.isEmpty())
        label = metaText(meta, "display_text");
    m_hasLabel = !label.trimmed().isEmpty();
    const QString title = !label.isEmpty()                     ? label
                          : !metaText(meta, "title").isEmpty() ? metaText(meta, "title")
                                                               : url;
    const QString imageUrl = metaText(meta, "image");
    const QString description = metaText(meta, "description");

    auto* row = new QHBoxLayout(this);
    // Leaves room for the 1 px border, which the contents would otherwise cover.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    if (!imageUrl.isEmpty()) {
        m_image = new CachedImage(QUrl(imageUrl), NetworkImage::Fit::Cover, 100, 100, this);
        m_image->setObjectName(QStringLiteral("linkPreviewImage"));
        m_image->setCornerRadius(10);
        row->addWidget(m_image, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout;
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    m_title->setObjectName(QStringLiteral("linkPreviewTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setText(title);
    // Room for two lines and 4 px to spare: a line spacing of 18 gives 40. Longer text is cut off
    // there.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 4);
    m_title->setStyleSheet(m_hasLabel ? QStringLiteral("color:%1; font-weight:700;")
                                            .arg(AppTheme::css(this, QStringLiteral("infoAccent")))
                                      : QStringLiteral("font-weight:700;"));
    column->addWidget(m_title);
    m_description->setObjectName(QStringLiteral("linkPreviewDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setText(description);
    m_description->setStyleSheet(
        QStringLiteral("color:%1;").arg(AppTheme::css(this, QStringLiteral("mutedText"))));
    m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 2 + 4);
    // An empty description is hidden, so it takes no space in the column.
    m_description->setVisible(!description.isEmpty());
    column->addWidget(m_description);
    // Under an author's label the real host shows, so a label never hides where it leads.
    const QUrl resolved = SafeLink::resolve(url);
    m_address->setObjectName(QStringLiteral("linkPreviewAddress"));
    m_address->setTextFormat(Qt::PlainText);
    m_address->setText(m_hasLabel ? SafeLink::hostText(resolved) : url);
    m_address->setFont(ThemeData::of(this).font({12, QFont::Normal, {}}));
    m_address->setStyleSheet(
        QStringLiteral("color:%1;")
            .arg(AppTheme::css(this, m_hasLabel ? QStringLiteral("mutedText")
                                                : QStringLiteral("infoAccent"))));
    // The address does not wrap, so its full length would otherwise set a minimum width for the
    // card; ignoring the hint lets a long one be clipped.
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A Latin address would otherwise sit at the far side of an Arabic card.
    for (QLabel* label : {m_title, m_description, m_address})
        label->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                            Qt::AlignVCenter);
    // The host can come out empty for a labelled link, and the line is then dropped.
    m_address->setVisible(!m_address->text().isEmpty());
    column->addWidget(m_address);
    // Takes up spare height, keeping the texts together at the top beside a taller picture.
    column->addStretch(1);
    row->addLayout(column, 1);
}

QString LinkPreview::titleText() const {
    return m_title->text();
}

QString LinkPreview::descriptionText() const {
    // isHidden reports the label's own flag, so the answer is right even before the card is on
    // screen, when isVisible would be false.
    return m_description->isHidden() ? QString() : m_description->text();
}

QString LinkPreview::addressText() const {
    return m_address->isHidden() ? QString() : m_address->text();
}

// Returns false, with no signal, when the address does not resolve or SafeLink does not open it.
bool LinkPreview::openLink() {
    const QUrl url = SafeLink::resolve(m_url);
    if (!url.isValid() || !SafeLink::open(m_url, m_opener))
        return false;
    Q_EMIT opened(url);
    return true;
}

void LinkPreview::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release inside the card, so a press can be cancelled by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openLink();
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
