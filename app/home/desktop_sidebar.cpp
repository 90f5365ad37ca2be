#include "app/home/desktop_sidebar.h"

#include "app/core/active_svg_icon.h"
#include "app/core/app_theme.h"
#include "app/home/home_slot.h"
#include "platform/ui/icons.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
struct Entry {
    const char16_t* file;
    const char16_t* fallbackIcon;
    const char16_t* label;
    std::optional<HomeSlot> slot; // none: the own profile
};
constexpr Entry kEntries[] = {
    {u"space.svg", u"dashboard", u"المساحات", HomeSlot::MySpaces},
    {u"group.svg", u"groups", u"المجتمع", HomeSlot::Community},
    {u"user.svg", u"people", u"المستخدمين", HomeSlot::Users},
    {u"shop.svg", u"storefront", u"السوق", HomeSlot::Marketplace},
    {u"property.svg", u"home_work", u"العقارات", HomeSlot::RealEstate},
    {u"job.svg", u"work", u"البحث عن عمل", HomeSlot::JobSeekers},
    {u"marriage.svg", u"favorite", u"viz edirez", HomeSlot::Marriage},
    {u"charity.svg", u"volunteer_activism", u"الصدقات", HomeSlot::Charity},
    {u"todo-list.svg", u"checklist", u"المذكرات", HomeSlot::Notes},
    {u"table.svg", u"table_chart", u"الجداول", HomeSlot::Tables},
    {u"user.svg", u"account_circle", u"الملف الشخصي", std::nullopt},
};

// The entry's picture in its own colours, or all in `tint` when one is given (dark theme).
QPixmap sidebarEntryPixmap(const Entry& e, const QColor& tint, const QColor& fallbackColor) {
    const QString asset = u"assets/Side menu icon svg/"_s + QString::fromUtf16(e.file);
    if (auto data = ActiveSvgIcon::loadAsset(asset)) {
        QImage image = QImage::fromData(*data, "svg");
        if (!image.isNull()) {
            image = image.scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (tint.isValid()) {
                QPainter painter(&image);
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                painter.fillRect(image.rect(), tint);
            }
            return QPixmap::fromImage(image);
        }
    }
    return Icons::pixmap(QString::fromUtf16(e.fallbackIcon), fallbackColor, 22);
}
} // namespace

DesktopSidebar::DesktopSidebar(std::function<std::optional<QString>()> currentUser, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_currentUser(std::move(currentUser)) {
    setObjectName(u"home_sidebar"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setObjectName(u"home_sidebar_viewport"_s);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(u"home_sidebar_content"_s);
    content->setAttribute(Qt::WA_StyledBackground);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 12, 8, 20);
    layout->setSpacing(0);
    auto* heading = new QLabel(u"الصفحات"_s, content);
    heading->setObjectName(u"home_sidebar_heading"_s);
    layout->addWidget(heading);
    layout->addSpacing(8);
    m_group->setExclusive(false);
    for (const auto& e : kEntries) {
        // Icon box and label in a layout, so they follow the reading direction.
        auto* b = new QPushButton(content);
        b->setAccessibleName(QString::fromUtf16(e.label));
        b->setMinimumHeight(64);
        auto* row = new QHBoxLayout(b);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto* box = new QLabel(b);
        box->setFixedSize(44, 44);
        box->setAlignment(Qt::AlignCenter);
        box->setObjectName(u"home_sidebar_icon"_s);
        m_icons.append(box);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* label = new QLabel(QString::fromUtf16(e.label), b);
        label->setObjectName(u"home_sidebar_label"_s);
        // The row's start edge whatever script the label is in: a Latin label in the
        // right-to-left row must not move to the far side.
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                            (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(box);
        row->addWidget(label, 1);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        layout->addWidget(b);
        if (!e.slot) {
            b->setObjectName(u"home_sidebar_profile"_s);
            connect(b, &QPushButton::clicked, this, [this] {
                const auto uid = m_currentUser ? m_currentUser() : std::nullopt;
                if (uid && !uid->isEmpty())
                    Q_EMIT profileRequested(*uid);
            });
            continue;
        }
        const int index = HomeSlots::index(*e.slot);
        b->setObjectName(u"home_sidebar_entry_"_s + QString::number(index));
        b->setCheckable(true);
        m_group->addButton(b, index);
    }
    layout->addStretch(1);
    applyTheme();
    // Its rules are in the application's sheet; the pictures take the theme's colours here.
    ThemeData::current().listen(this, [this](const ThemeData&) { applyTheme(); });
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        setCurrentIndex(id);
        Q_EMIT indexSelected(id);
    });
}

void DesktopSidebar::applyTheme() {
    const bool dark = AppTheme::isDark(this);
    const QColor tint = dark ? AppTheme::getIconColor(this) : QColor();
    const QColor fallback = AppTheme::getIconColor(this, QColor(0x42, 0x42, 0x42));
    for (int i = 0; i < m_icons.size(); ++i)
        m_icons[i]->setPixmap(sidebarEntryPixmap(kEntries[i], tint, fallback));
}

void DesktopSidebar::setCurrentIndex(int index) {
    for (auto* b : m_group->buttons())
        b->setChecked(m_group->id(b) == index);
}

int DesktopSidebar::currentIndex() const {
    for (auto* b : m_group->buttons())
        if (b->isChecked())
            return m_group->id(b);
    return -1;
}

} // namespace halvio
