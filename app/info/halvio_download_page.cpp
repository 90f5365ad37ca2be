/*
 * Builds a right-to-left, scrolling landing page once and afterwards only re-fits it to the width.
 * The constructor creates the widgets but leaves the button and feature grids empty; relayout()
 * fills them and sets the sizes, margins and logo that depend on the width class. resizeEvent()
 * calls relayout() again when the class changes. The card lists and the two grids are the state
 * these steps share.
 */
#include "app/info/halvio_download_page.h"

#include "app/core/app_theme.h"
#include "app/info/info_card.h"
#include "app/info/info_style.h"
#include "app/info/support_submission.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Fixes the height and colours but leaves the width open, because relayout() sets it by width
// class. The colour goes in through the palette, with the background filled by the widget itself.
QPushButton* downloadButton(const QString& name, const QString& text, const QString& icon,
                            const QColor& colour, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setIcon(Icons::icon(icon, Qt::white, 26));
    b->setIconSize(QSize(26, 26));
    b->setFixedHeight(64);
    QFont f = b->font();
    f.setBold(true);
    f.setPixelSize(17);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, colour);
    pal.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(pal);
    b->setAutoFillBackground(true);
    return b;
}

} // namespace

// Both limits are exclusive: 900 is still Tablet and 901 is Desktop, 600 is Mobile and 601 is
// Tablet.
HalvioDownloadPage::WidthClass HalvioDownloadPage::classify(int width) {
    if (width > 900)
        return WidthClass::Desktop;
    if (width > 600)
        return WidthClass::Tablet;
    return WidthClass::Mobile;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order decides the cell each feature card gets in relayout().
const QList<HalvioDownloadPage::Feature>& HalvioDownloadPage::features() {
    static const QList<Feature> all{
        {u"people"_s, u"المجتمعات"_s, u"انضم إلى مجتمعات متنوعة وشارك في النقاشات"_s,
         QColor(0x21, 0x96, 0xF3)},
        {u"video_library"_s, u"الفيديوهات"_s, u"شاهد وشارك الفيديوهات بجودة عالية"_s,
         QColor(0xF4, 0x43, 0x36)},
        {u"chat_bubble"_s, u"الدردشة"_s, u"تواصل مع الأصدقاء عبر الرسائل الفورية"_s,
         QColor(0x4C, 0xAF, 0x50)},
        {u"home_work"_s, u"العقارات"_s, u"تصفح واعرض العقارات بسهولة"_s, QColor(0xFF, 0x98, 0x00)},
        {u"work"_s, u"البحث عن عمل"_s, u"ابحث عن فرص عمل مناسبة لك"_s, QColor(0x9C, 0x27, 0xB0)},
        {u"shopping_bag"_s, u"السوق"_s, u"تسوق وبيع المنتجات بسهولة"_s, QColor(0x00, 0x96, 0x88)},
    };
    return all;
}

HalvioDownloadPage::HalvioDownloadPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"halvio_download_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The column follows the viewport's width, which lets its contents reflow instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_column = new QWidget(scroll);
    auto* col = new QVBoxLayout(m_column);
    col->setAlignment(Qt::AlignHCenter);

    // The logo has no picture yet; relayout() supplies it, since its size depends on the width
    // class.
    m_logo = new QLabel(m_column);
    m_logo->setObjectName(u"product_logo"_s);
    m_logo->setAlignment(Qt::AlignCenter);
    col->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_name =
        InfoStyle::label(u"Halvio"_s, 56, true, InfoStyle::fixed(InfoStyle::brandRed), m_column);
    m_name->setAlignment(Qt::AlignCenter);
    // The letter spacing is stored in the label's font. relayout() copies that font and changes
    // just the pixel size, so the spacing survives each re-fit.
    QFont nf = m_name->font();
    nf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_name->setFont(nf);
    col->addWidget(m_name);
    auto* tagline = InfoStyle::label(u"منصة التواصل الاجتماعي الشاملة"_s, 20, false,
                                     InfoStyle::secondary(), m_column);
    tagline->setAlignment(Qt::AlignCenter);
    col->addWidget(tagline);
    col->addSpacing(48);

    auto* welcome = new InfoCard(m_column, 16);
    auto* wt = InfoStyle::label(u"مرحباً بك في هالفيو"_s, 26, true, InfoStyle::primary(), welcome);
    wt->setAlignment(Qt::AlignCenter);
    welcome->column()->addWidget(wt);
    auto* wp = InfoStyle::body(
        u"هالفيو (Halvio) تطبيق تواصل اجتماعي عالمي من الجيل الجديد، يجمع بين المجتمعات، المساحات، العقارات، الوظائف، الفيديوهات، الصوتيات، والدردشة في منصة رقمية متكاملة تمنح المستخدمين حرية النشر، التعبير، وبناء حضور قوي في عالم التواصل الحديث."_s,
        16, InfoStyle::secondary(), 1.6, welcome);
    wp->setAlignment(Qt::AlignCenter);
    welcome->column()->addWidget(wp);
    col->addWidget(welcome);
    col->addSpacing(48);

    // Created without a parent; addLayout() below hands it to the column's layout. The buttons are
    // children of m_column from the start and enter the grid cells in relayout().
    m_buttons = new QGridLayout;
    m_buttons->setSpacing(16);
    m_android = downloadButton(u"product_android"_s, u"تحميل للأندرويد"_s, u"android"_s,
                               QColor(0x3D, 0xDC, 0x84), m_column);
    m_iphone = downloadButton(u"product_iphone"_s, u"تحميل للآيفون"_s, u"phone_iphone"_s, Qt::black,
                              m_column);
    m_web = downloadButton(u"product_web"_s, u"استخدام نسخة الويب"_s, u"language"_s,
                           InfoStyle::brandRed, m_column);
    connect(m_android, &QPushButton::clicked, this,
            [this] { _showComingSoon(u"تحميل الأندرويد"_s); });
    connect(m_iphone, &QPushButton::clicked, this, [this] { _showComingSoon(u"تحميل الآيفون"_s); });
    // This button opens nothing: it reports in a green snack bar that the web version is already
    // in use.
    connect(m_web, &QPushButton::clicked, this, [this] {
        SnackBarOptions green;
        green.background = AppTheme::getSuccessColor(this);
        green.textColor = Qt::white;
        showSnackBar(this, u"أنت تستخدم نسخة الويب حالياً"_s, green);
    });
    col->addLayout(m_buttons);
    col->addSpacing(64);

    col->addWidget(
        InfoStyle::label(u"لقطات من التطبيق"_s, 30, true, InfoStyle::primary(), m_column), 0,
        Qt::AlignHCenter);
    // This area is not set to resize its widget, so the strip keeps its own width and can scroll
    // sideways. The price is that relayout() must adjust the strip's size by hand.
    m_shots = new QScrollArea(m_column);
    m_shots->setFrameShape(QFrame::NoFrame);
    m_shots->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget(m_shots);
    auto* sl = new QHBoxLayout(strip);
    sl->setSpacing(16);
    for (int i = 0; i < 4; ++i) {
        auto* card = new InfoCard(strip, 16);
        // Object names count from 0, but picture files and captions count from 1: card
        // product_shot_0 loads screenshot1.png.
        card->setObjectName(u"product_shot_"_s + QString::number(i));
        card->setFill(QColor(0xFB, 0xEA, 0xEA));
        auto* pic = new QLabel(card);
        pic->setAlignment(Qt::AlignCenter);
        const QPixmap shot(u":/assets/images/download/screenshot%1.png"_s.arg(i + 1));
        // A picture that is absent or cannot be decoded gives a null pixmap, and a
        // half-transparent phone icon takes its place. Scaling by height keeps the picture's
        // proportions.
        if (!shot.isNull())
            pic->setPixmap(shot.scaledToHeight(260, Qt::SmoothTransformation));
        else
            pic->setPixmap(Icons::pixmap(u"smartphone"_s, QColor(0xB7, 0x1C, 0x1C, 128), 96));
        card->column()->addWidget(pic, 1);
        auto* caption = InfoStyle::label(u"لقطة شاشة "_s + QString::number(i + 1), 15, true,
                                         InfoStyle::fixed(QColor(0x42, 0x42, 0x42)), card);
        caption->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(caption);
        m_shotCards.append(card);
        sl->addWidget(card);
    }
    // The strip is handed over after its layout is in place, as QScrollArea requires for the
    // widget to show; the scroll area then owns it.
    m_shots->setWidget(strip);
    col->addWidget(m_shots);
    col->addSpacing(64);

    col->addWidget(InfoStyle::label(u"مميزات التطبيق"_s, 30, true, InfoStyle::primary(), m_column),
                   0, Qt::AlignHCenter);
    m_grid = new QGridLayout;
    m_grid->setSpacing(16);
    for (const Feature& f : features()) {
        auto* card = new InfoCard(m_column, 16);
        card->setObjectName(u"product_feature"_s);
        auto* icon = new QLabel(card);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(f.icon, f.accent, 40));
        card->column()->addWidget(icon);
        auto* t = InfoStyle::label(f.title, 20, true, InfoStyle::primary(), card);
        t->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(t);
        auto* d = InfoStyle::label(f.description, 14, false, InfoStyle::secondary(), card);
        d->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(d);
        // Cards are appended in the order of features(), and relayout() derives row and column
        // from that index. The cards share one object name, so the name does not tell them apart.
        m_featureCards.append(card);
    }
    col->addLayout(m_grid);
    col->addSpacing(48);
    scroll->setWidget(m_column);
    outer->addWidget(scroll);
    // Comes last because relayout() uses the column's layout, the strip and both card lists, which
    // must exist by then.
    relayout();
}

// Reads m_class, so within relayout() it must be called after the class has been updated. The
// final return covers a value outside the enumeration.
int HalvioDownloadPage::featureColumns() const {
    switch (m_class) {
    case WidthClass::Mobile:
        return 1;
    case WidthClass::Tablet:
        return 2;
    case WidthClass::Desktop:
        return 3;
    }
    return 1;
}

void HalvioDownloadPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize within one class leaves the layout alone: going from 1200 to 950 does nothing here,
    // while going from 950 to 850 switches Desktop to Tablet.
    if (classify(event->size().width()) != m_class || !m_laidOut)
        relayout();
}

// Can be run any number of times: each widget is taken out of its grid before it is placed again,
// and each size is set anew from the current width.
void HalvioDownloadPage::relayout() {
    m_class = classify(width());
    m_laidOut = true;
    const bool mobile = m_class == WidthClass::Mobile;
    const int side = mobile ? 16 : (m_class == WidthClass::Tablet ? 32 : 48);
    m_column->layout()->setContentsMargins(side, mobile ? 24 : 32, side, mobile ? 24 : 32);
    const int logo = mobile ? 120 : 150;
    // The icon is rendered at the requested size; if nothing can be rendered, the pixmap is null
    // and a generic apps icon stands in at a smaller size.
    const QPixmap icon = QIcon(u":/assets/images/halvio_icon.svg"_s).pixmap(logo, logo);
    m_logo->setPixmap(
        icon.isNull() ? Icons::pixmap(u"apps"_s, InfoStyle::brandRed, mobile ? 60 : 80) : icon);
    QFont nf = m_name->font();
    nf.setPixelSize(mobile ? 42 : 56);
    m_name->setFont(nf);
    // Buttons: stacked on a phone, side by side otherwise while they fit.
    for (QPushButton* b : {m_android, m_iphone, m_web}) {
        // Takes the button out of the grid without deleting it, so its old cell does not linger
        // when the arrangement changes.
        m_buttons->removeWidget(b);
        if (mobile) {
            // setFixedWidth() sets both minimum and maximum, so both must be released here, or a
            // button coming from a wider class would keep its 280 or 300 pixels.
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            b->setFixedWidth(m_class == WidthClass::Tablet ? 280 : 300);
        }
    }
    const int available = std::max(1, width() - 2 * side);
    // n buttons need n widths and n - 1 gaps of 16, hence the 16 added on both sides of the
    // division. At width 1000 the side margin is 48, so 904 are available and (904 + 16) / 316
    // gives 2: the third button moves to a second row. The lower bound of 1 also keeps the
    // division by perRow below valid.
    const int perRow =
        mobile ? 1
               : std::max(1, (available + 16) / ((m_class == WidthClass::Tablet ? 280 : 300) + 16));
    int i = 0;
    for (QPushButton* b : {m_android, m_iphone, m_web}) {
        // Without an alignment the button fills its cell's width, which suits the stacked form;
        // fixed-width buttons are centred instead.
        if (mobile)
            m_buttons->addWidget(b, i, 0);
        else
            m_buttons->addWidget(b, i / perRow, i % perRow, Qt::AlignHCenter);
        ++i;
    }
    const int stripHeight = mobile ? 400 : (m_class == WidthClass::Tablet ? 500 : 600);
    const int cardWidth = mobile ? 280 : (m_class == WidthClass::Tablet ? 350 : 400);
    m_shots->setFixedHeight(stripHeight);
    for (QWidget* c : m_shotCards)
        c->setFixedSize(cardWidth, stripHeight - 24);
    // Must follow the new card sizes, because the scroll area does not resize the strip itself.
    m_shots->widget()->adjustSize();
    const int columns = featureColumns();
    const qreal ratio = mobile ? 1.2 : 1.1;
    // Width of one feature card once the gaps are taken off. At width 1200, 1104 are available, so
    // three columns get (1104 - 32) / 3 = 357 each, and the height becomes 357 / 1.1, cut to 324.
    // The floor of 160 keeps text and icon room in narrow cells.
    const int cell = (available - (columns - 1) * 16) / columns;
    for (int k = 0; k < m_featureCards.size(); ++k) {
        QWidget* card = m_featureCards[k];
        m_grid->removeWidget(card);
        card->setFixedHeight(std::max(160, int(cell / ratio)));
        m_grid->addWidget(card, k / columns, k % columns);
    }
}

// Starts the notice as a detached task and returns at once, so a click handler does not wait for
// the dialog. featureName is placed in the middle of an Arabic sentence and should read as a noun
// phrase.
void HalvioDownloadPage::_showComingSoon(const QString& featureName) {
    spawn(SupportSubmission::notice(this, u"product_coming_soon"_s, u"قريباً"_s,
                                    u"ميزة "_s + featureName + u" ستكون متاحة قريباً"_s, u"حسناً"_s),
          u"coming soon"_s);
}

} // namespace halvio
