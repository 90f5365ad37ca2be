/*
 * Stacks an opaque-to-clicks panel with a badge, two texts and a button over a child widget until
 * the button is pressed. The child lies in the layout, while the panel stays outside it and is
 * sized by resizeEvent to cover the whole widget. _reveal() hides the panel, sets the flag and
 * runs the optional callback, and nothing here puts the panel back. Colours and fonts are read
 * from the theme once, during construction.
 */
#include "app/media/sensitive_content_cover.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace halvio {

// The child may be null, which leaves only the veil. An empty title or description is replaced by
// the default warning text.
SensitiveContentCover::SensitiveContentCover(QWidget* child, const QString& title,
                                             const QString& description,
                                             std::function<void()> onReveal, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_veil(new QWidget(this))
    , m_button(new QPushButton(QStringLiteral("عرض"), m_veil))
    , m_title(title.isEmpty() ? QStringLiteral("محتوى حساس") : title)
    , m_description(description.isEmpty() ? QStringLiteral("قد يحتوي على مشاهد مزعجة أو صادمة")
                                          : description)
    , m_onReveal(std::move(onReveal)) {
    setObjectName(QStringLiteral("sensitiveContentCover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        // The cover becomes the child's parent and so deletes it along with itself.
        m_child->setParent(this);
        layout->addWidget(m_child);
    }
    // Keeps room for the badge, texts and button when the child is small or absent.
    setMinimumHeight(260);

    m_veil->setObjectName(QStringLiteral("sensitiveVeil"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background to the veil itself; a bare rule would be inherited by
    // the labels and the button inside it.
    m_veil->setStyleSheet(QStringLiteral("#sensitiveVeil { background: %1; }")
                              .arg(AppTheme::css(this, QStringLiteral("veil"))));
    auto* column = new QVBoxLayout(m_veil);
    column->setContentsMargins(32, 12, 32, 12);
    column->setSpacing(0);
    // Together with the stretch added last, this centres the content vertically.
    column->addStretch(1);
    auto* badge = new QLabel(m_veil);
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    // The radius is half of the 56 px side, which makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("background:%1; border-radius:28px;")
                             .arg(AppTheme::css(this, QStringLiteral("badgeRed"))));
    badge->setPixmap(
        Icons::pixmap(QStringLiteral("visibility_off"), Qt::white, 28, devicePixelRatioF()));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto* titleLabel = new QLabel(m_title, m_veil);
    titleLabel->setObjectName(QStringLiteral("sensitiveTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(ThemeData::of(this).font({20, QFont::Bold, {}}));
    titleLabel->setStyleSheet(QStringLiteral("color:%1; background:transparent;")
                                  .arg(AppTheme::css(this, QStringLiteral("onScrim"))));
    column->addWidget(titleLabel);
    column->addSpacing(8);
    auto* descriptionLabel = new QLabel(m_description, m_veil);
    descriptionLabel->setObjectName(QStringLiteral("sensitiveDescription"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignCenter);
    descriptionLabel->setFont(ThemeData::of(this).font({14, QFont::Normal, {}}));
    descriptionLabel->setStyleSheet(QStringLiteral("color:%1; background:transparent;")
                                        .arg(AppTheme::css(this, QStringLiteral("onScrimMuted"))));
    column->addWidget(descriptionLabel);
    column->addSpacing(16);
    m_button->setObjectName(QStringLiteral("sensitiveReveal"));
    m_button->setIcon(Icons::icon(QStringLiteral("visibility"), QColor(0, 0, 0, 222), 18));
    m_button->setFixedHeight(44);
    m_button->setCursor(Qt::PointingHandCursor);
    // A radius of 22 px is half the fixed height of 44, giving the button fully round ends.
    m_button->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:%2; "
                                           "border:none; border-radius:22px; padding:0 24px; "
                                           "font-weight:600; }")
                                .arg(AppTheme::css(this, QStringLiteral("onScrim")),
                                     AppTheme::css(this, QStringLiteral("onVeilButton"))));
    connect(m_button, &QPushButton::clicked, this, &SensitiveContentCover::_reveal);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The veil was created before the child was moved in, so the child would otherwise be stacked
    // on top and hide it.
    m_veil->raise();
}

QString SensitiveContentCover::titleText() const {
    return m_title;
}

QString SensitiveContentCover::descriptionText() const {
    return m_description;
}

void SensitiveContentCover::_reveal() {
    if (m_revealed)
        return;
    // Set before the callback runs, so a second call from inside it returns early and the callback
    // runs once at most.
    m_revealed = true;
    m_veil->hide();
    if (m_onReveal) {
        try {
            m_onReveal();
        } catch (const std::exception&) {
            // The media shows either way.
        }
    }
}

void SensitiveContentCover::resizeEvent(QResizeEvent* event) {
    // No layout manages the veil, because it has to overlap the child, so its size is copied here
    // on each resize.
    m_veil->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace halvio
