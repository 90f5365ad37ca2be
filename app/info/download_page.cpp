/*
 * Builds the Arabic page that offers the Android package, with a share sheet, a strip of
 * screenshots and a stored download count. The constructor lays everything out and ends by
 * starting the first read of the count, so the options must carry a usable api from the outset.
 * Both download buttons end in _launch, but the main one passes through _incrementDownloadCount
 * first. Share addresses come from withQuery, are opened through opens, and lead to a message when
 * they cannot be used. Coroutines that touch the page after a wait check a QPointer first, because
 * the page may have been destroyed meanwhile.
 */
#include "app/info/download_page.h"

#include "app/core/screen_opener.h"
#include "app/info/bullet_list.h"
#include "app/info/info_api.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/support_submission.h"
#include "platform/media/zoom_image_view.h"
#include "platform/store/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kDark(0x42, 0x42, 0x42);

// Indexes count from zero but the resource names count from one: index 0 gives screenshot1.png and
// index 6 gives screenshot7.png.
QString shotPath(int index) {
    return u":/assets/images/download/screenshot%1.png"_s.arg(index + 1);
}

// One screenshot: the picture covering a rounded card; a card without a picture shows its
// number on a neutral tint.
class ShotCard : public QWidget {
public:
    // The callback receives the card's own index. The image is loaded here once, so painting does
    // no file work.
    ShotCard(int index, std::function<void(int)> onTap, QWidget* parent)
        : QWidget(parent)
        , m_index(index)
        , m_image(shotPath(index))
        , m_onTap(std::move(onTap)) {
        setObjectName(u"download_shot_"_s + QString::number(index));
        setCursor(Qt::PointingHandCursor);
    }
    void setCurrent(bool current) {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A card that is not current is drawn at 86 percent around its own centre while the widget
        // keeps its size, so moving the highlight never shifts the strip. A 288 by 400 card paints
        // about 248 by 344.
        const qreal scale = m_current ? 1.0 : 0.86;
        QRectF r = QRectF(rect());
        const QSizeF s = r.size() * scale;
        r = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
        QPainterPath clip;
        clip.addRoundedRect(r, 16, 16);
        // The clip gives the picture its rounded corners and also cuts off whatever the covering
        // scale below pushes past the card.
        p.setClipPath(clip);
        if (m_image.isNull()) {
            p.fillRect(r, QColor(0xF5, 0xE6, 0xE6));
            p.setPen(kDark);
            p.drawText(r, Qt::AlignCenter, u"لقطة شاشة "_s + QString::number(m_index + 1));
            return;
        }
        // Expanding keeps the proportions and fills the card, leaving overflow on one axis at
        // most. A 1080 by 1920 picture in a 288 by 400 card becomes 288 by 512, and centring it
        // hides 56 pixels at the top and at the bottom.
        const QSizeF img = QSizeF(m_image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(r.center() - QPointF(img.width() / 2, img.height() / 2), img);
        p.drawImage(target, m_image);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (m_onTap)
            m_onTap(m_index);
    }

private:
    int m_index;
    QImage m_image;
    std::function<void(int)> m_onTap;
    bool m_current = false;
};

// The colours go into this button's own palette, so other buttons keep theirs. The minimum height
// of 48 is a default that the caller may lower afterwards, as the top bar does with 36.
QPushButton* filledButton(const QString& objectName, const QString& text, const QString& icon,
                          const QColor& colour, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setIcon(Icons::icon(icon, Qt::white, 22));
    b->setMinimumHeight(48);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, colour);
    pal.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(pal);
    b->setAutoFillBackground(true);
    return b;
}

// Puts one key and value onto an address taken from the settings. Anything but a valid https base
// yields an empty QUrl, which is invalid, and callers test for that to learn that the share target
// is not configured. An empty path keeps the path of the base; a query already in the base is
// replaced.
QUrl withQuery(const QString& base, const QString& path, const QString& key, const QString& value) {
    QUrl url(base);
    if (!url.isValid() || url.scheme() != u"https"_s)
        return {};
    url.setPath(path.isEmpty() ? url.path() : path);
    QUrlQuery query;
    // The value is encoded before it enters the query, so its own separators cannot split it:
    // "a&b" travels as "a%26b" and stays one value. The later FullyEncoded and StrictMode steps
    // take the text as already encoded.
    query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace

// The main download button and its neighbouring texts spell the version out by hand, so a change
// here has to be repeated there. The "latest version" label and the share texts follow this
// constant.
const QString DownloadPage::versionLabel = u"3.77.0"_s;
const QString DownloadPage::countKey = u"download_count"_s;

const QStringList& DownloadPage::features() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QStringList all{
        u"الرئيسية: مساحة شاملة لعرض المنشورات، الصور، الفيديوهات، الأصوات، والتفاعل مع الأصدقاء بشكل مباشر."_s,
        u"المجتمع (Groups): مكان لتجميع الأشخاص حول اهتمامات مشتركة، مثل مجموعات النقاش أو النوادي أو الفرق."_s,
        u"الصفحات (Space): واجهة لعرض الخدمات والروابط والمشروعات."_s,
        u"الفيديوهات القصيرة والبث المباشر: مشاركة مقاطع قصيرة والتفاعل مع الجمهور مباشرة."_s,
        u"الصوتيات (Podcasts): قسم مخصص لمشاركة البودكاست والتسجيلات الصوتية."_s,
        u"القصص (Stories): لعرض لحظاتك اليومية بطريقة سريعة الزوال."_s,
        u"الوظائف والعمل الحر: مكان للبحث عن فرص العمل ونشر العروض."_s,
        u"العقارات والسوق: مساحات للإعلانات والبيع والشراء."_s,
    };
    return all;
}

// Cards, dots and the clamp in setIndex all take their number from here. Raising it requires a
// matching numbered picture in the resources, or the new card shows its number instead.
int DownloadPage::screenshotCount() {
    return 7;
}

int DownloadPage::indexForPosition(qreal position) {
    return static_cast<int>(std::round(position));
}

// m_link is initialised from m_options, not from the parameter, which has been moved from by then.
// This works because the header declares m_options before m_link.
DownloadPage::DownloadPage(Options options, QWidget* parent)
    : SettingsPageFrame(u"تحميل هالفيو"_s, u"download_page"_s, parent)
    , m_options(std::move(options))
    , m_link(m_options.downloadLink.isEmpty() ? SupportContacts::apkUrl()
                                              : m_options.downloadLink) {
    QVBoxLayout* col = content();
    auto* bar = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(u":/assets/images/halvio_icon.svg"_s).pixmap(48, 48));
    bar->addStretch(1);
    bar->addWidget(icon);
    bar->addStretch(1);
    m_barDownload = filledButton(u"download_bar_button"_s, QString(), u"download"_s, kGreen, this);
    m_barDownload->setToolTip(u"تحميل"_s);
    m_barDownload->setMinimumHeight(36);
    // This button opens the link directly and leaves the count alone, unlike the main button
    // further down.
    connect(m_barDownload, &QPushButton::clicked, this, [this] { spawn(_launch(), u"apk"_s); });
    bar->addWidget(m_barDownload);
    col->addLayout(bar);

    auto* summary = new InfoCard(this);
    auto* sr = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* big = new QLabel(summary);
    big->setPixmap(QIcon(u":/assets/images/halvio_icon.svg"_s).pixmap(88, 88));
    left->addWidget(big, 0, Qt::AlignCenter);
    left->addWidget(InfoStyle::label(u"★ 4.5 تقييم"_s, 13, false, InfoStyle::fixed(kDark), summary),
                    0, Qt::AlignCenter);
    sr->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(
        InfoStyle::label(u"هالفيو - اجتماعي وانتاجي"_s, 20, true, InfoStyle::primary(), summary));
    right->addWidget(InfoStyle::label(
        u"الإصدار الرابع من هالفيو مع ميزات جديدة ومحسنة - شارك لحظاتك وتواصل مع العالم"_s, 14,
        false, InfoStyle::fixed(kDark), summary));
    m_share = new QPushButton(u"مشاركة"_s, summary);
    m_share->setObjectName(u"download_share"_s);
    m_share->setIcon(Icons::icon(u"share"_s, kDark, 18));
    connect(m_share, &QPushButton::clicked, this, [this] { _showShareSheet(); });
    right->addWidget(m_share, 0, Qt::AlignLeading);
    sr->addLayout(right, 1);
    summary->column()->addLayout(sr);
    col->addWidget(summary);

    m_shots = new QScrollArea(this);
    m_shots->setObjectName(u"download_shots"_s);
    m_shots->setFrameShape(QFrame::NoFrame);
    m_shots->setFixedHeight(420);
    m_shots->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget(m_shots);
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    // Each card is recorded in m_shotCards in display order, so a position in that list is also
    // the screenshot index that setIndex compares against.
    for (int i = 0; i < screenshotCount(); ++i) {
        auto* card = new ShotCard(
            i, [this](int index) { _openFullscreen(index); }, strip);
        m_shotCards.append(card);
        sl->addWidget(card);
    }
    m_shots->setWidget(strip);
    connect(m_shots->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The cards share one width and the strip has no spacing or margins, so distance divided
        // by card width is the page position. With 288 pixel cards, a distance of 432 gives 1.5,
        // which rounds to index 2. The width check below avoids dividing by zero.
        const int w = m_shotCards.isEmpty() ? 0 : m_shotCards.first()->width();
        const int max = m_shots->horizontalScrollBar()->maximum();
        // Right to left: the first card sits at the far end of the bar.
        const int fromStart = layoutDirection() == Qt::RightToLeft ? max - value : value;
        setIndex(w > 0 ? indexForPosition(qreal(fromStart) / w) : 0);
    });
    col->addWidget(m_shots);
    auto* dots = new QHBoxLayout;
    dots->addStretch(1);
    for (int i = 0; i < screenshotCount(); ++i) {
        auto* dot = new QWidget(this);
        dot->setObjectName(u"download_dot_"_s + QString::number(i));
        dot->setFixedHeight(8);
        dot->setAutoFillBackground(true);
        m_dots.append(dot);
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    col->addLayout(dots);
    // Has to come after both lists are filled, since it sets the size and colour of the dots and
    // the highlight of the cards.
    setIndex(0);

    auto* about = new InfoCard(this);
    about->column()->addWidget(InfoBlocks::heading(u"حول التطبيق"_s, about));
    about->column()->addWidget(InfoStyle::body(
        u"هالفيو شبكة اجتماعية عالمية تجمع في مكان واحد كل ما يحتاجه المستخدم للتواصل والتفاعل ومشاركة اللحظات وبناء مجتمعه، وتجمع نقاط قوة تطبيقات التواصل المعروفة مع لمسات خاصة بها.\n\nمن يريد مشاركة يومياته، أو التحدث مع أصدقائه، أو إنشاء مجتمع خاص، أو إدارة مشروع، أو البحث عن عمل، أو نشر خدماته ومنتجاته، يجد في هالفيو الأدوات التي يحتاجها.\n\n🔹 أبرز المميزات والأقسام في التطبيق:"_s,
        15, InfoStyle::primary(), 1.6, about));
    about->column()->addWidget(new BulletList(features(), about));
    about->column()->addWidget(InfoStyle::body(
        u"وفي التطبيق أيضاً: الرسائل الخاصة والمجموعات، والإشعارات، والبحث، والمذكرات والأدوات الشخصية، وإعدادات الخصوصية والأمان."_s,
        15, InfoStyle::primary(), 1.6, about));
    col->addWidget(about);

    auto* versions = new InfoCard(this);
    versions->column()->addWidget(InfoBlocks::heading(u"الإصدارات"_s, versions));
    auto* latest = new InfoCard(versions);
    latest->column()->addWidget(InfoStyle::label(u"الأحدث · الإصدار الأحدث — "_s + versionLabel, 16,
                                                 true, InfoStyle::primary(), latest));
    latest->column()->addWidget(InfoStyle::label(u"سبتمبر 2025 - ميزات جديدة ومحسنة"_s, 13, false,
                                                 InfoStyle::fixed(kDark), latest));
    m_download = filledButton(u"download_main_button"_s, u"تحميل الإصدار الرابع - هالفيو 3.77.0"_s,
                              u"android"_s, kGreen, latest);
    // The click starts a coroutine that the button cannot wait for, so it is handed to spawn.
    connect(m_download, &QPushButton::clicked, this,
            [this] { spawn(_handleDownloadPressed(), u"download"_s); });
    latest->column()->addWidget(m_download);
    latest->column()->addWidget(InfoStyle::label(
        u"ثم التعديل والتحديث الأربعاء ١٧ سبتمبر ٢٠٢٥ الاصدارات السابقة تمت ازالتها"_s, 11, false,
        InfoStyle::fixed(kDark), latest));
    versions->column()->addWidget(latest);
    auto* soon = new InfoCard(versions);
    soon->setFill(QColor(0xE3, 0xF2, 0xFD));
    soon->column()->addWidget(InfoStyle::label(u"▶ قريباً سيكون التطبيق متاحاً على Google Play"_s, 14,
                                               false, InfoStyle::fixed(QColor(0x15, 0x65, 0xC0)),
                                               soon));
    versions->column()->addWidget(soon);
    versions->column()->addWidget(InfoStyle::label(
        u"ملاحظات: قد يتطلب تثبيت ملف APK منح أذونات من الجهاز. قم بتحميل الملفات من مصادر موثوقة فقط."_s,
        11, false, InfoStyle::fixed(kDark), versions));
    col->addWidget(versions);
    col->addStretch(1);
    // Runs last, when the members are set. It uses the api and the preference store from the
    // options straight away.
    spawn(_loadDownloadCount(), u"download count"_s);
}

DownloadPage::~DownloadPage() = default;

// An injected store takes precedence, and the process-wide one is the fallback. Reads and writes
// of the count both go through here, so they cannot end up in different stores.
PreferenceStore& DownloadPage::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

// Brings the index into range, then restyles every dot and card, so repeated calls with the same
// index are harmless. With seven screenshots, -1 becomes 0 and 9 becomes 6.
void DownloadPage::setIndex(int index) {
    m_index = std::clamp(index, 0, screenshotCount() - 1);
    for (int i = 0; i < m_dots.size(); ++i) {
        const bool current = i == m_index;
        // The current dot is stretched to a pill of 18 pixels while the others stay 8 wide, so the
        // position is not told by colour alone.
        m_dots[i]->setFixedWidth(current ? 18 : 8);
        QPalette pal = m_dots[i]->palette();
        pal.setColor(QPalette::Window, current ? kDark : QColor(0xBD, 0xBD, 0xBD));
        m_dots[i]->setPalette(pal);
    }
    // The cast is valid only because the constructor puts nothing but ShotCard objects into
    // m_shotCards. The header holds them as QWidget since ShotCard is local to this source.
    for (int i = 0; i < m_shotCards.size(); ++i)
        static_cast<ShotCard*>(m_shotCards[i])->setCurrent(i == m_index);
}

// A card takes 72 percent of the viewport, so part of a neighbour stays in sight, but never less
// than 120 pixels. A viewport of 400 gives 288; one of 150 would give 108 and is raised to 120.
void DownloadPage::layoutShots() {
    const int w = std::max(120, int(m_shots->viewport()->width() * 0.72));
    for (QWidget* card : m_shotCards)
        card->setFixedSize(w, 400);
    // The scroll area does not resize its widget by itself, so the strip must be grown to its new
    // content here or the scroll range would not match the cards.
    m_shots->widget()->adjustSize();
}

// Card widths derive from the viewport, so they are worked out again on each resize.
void DownloadPage::resizeEvent(QResizeEvent* event) {
    SettingsPageFrame::resizeEvent(event);
    layoutShots();
}

// Reconciles the stored count with the server's. A remote value of 1 or more wins; otherwise the
// local one stands, so a remote 0 with a local 12 keeps 12. The winner is written back and
// announced through countStored.
QCoro::Task<> DownloadPage::_loadDownloadCount() {
    QPointer self{this};
    const qint64 local = preferences().getInt(countKey).value_or(0);
    QCoro::Task<qint64> reading = m_options.api->getDownloadCount();
    const qint64 remote = co_await std::move(reading);
    // The page may have been closed during the wait, and from here on members are used again.
    if (!self)
        co_return;
    const qint64 winner = remote >= 1 ? remote : local;
    preferences().setInt(countKey, int(winner));
    Q_EMIT countStored(winner);
}

// Takes the server's new total when it is nonzero. A result of 0 is treated as no answer, and the
// press is counted locally instead: a stored 41 becomes 42, and an absent value becomes 1.
QCoro::Task<> DownloadPage::_incrementDownloadCount() {
    QPointer self{this};
    QCoro::Task<qint64> counting = m_options.api->incrementDownloadCount();
    const qint64 result = co_await std::move(counting);
    if (!self)
        co_return;
    // The local count is read after the wait, not before, so a value stored by _loadDownloadCount
    // in the meantime is the one increased.
    const qint64 stored = result != 0 ? result : preferences().getInt(countKey).value_or(0) + 1;
    preferences().setInt(countKey, int(stored));
    Q_EMIT countStored(stored);
}

// Counts first and opens the link second, so the link waits for the server's reply. If the page
// goes away during that wait, the link is not opened.
QCoro::Task<> DownloadPage::_handleDownloadPressed() {
    QPointer self{this};
    QCoro::Task<> counting = _incrementDownloadCount();
    co_await std::move(counting);
    if (!self)
        co_return;
    QCoro::Task<> launching = _launch();
    co_await std::move(launching);
}

// Gives false for an unusable address, a missing opener and an opener that reports failure alike.
// The order matters: calling an empty std::function would throw, so it is tested before the call.
bool DownloadPage::opens(const QUrl& url) {
    return url.isValid() && !url.isEmpty() && m_options.openLink && m_options.openLink(url);
}

QCoro::Task<> DownloadPage::_launch() {
    const QUrl url(m_link);
    // Only the web's own schemes are opened from here.
    const bool web = url.scheme() == u"https"_s || url.scheme() == u"http"_s;
    if (web && opens(url))
        co_return;
    // Reached both for a refused scheme and for a failed opening. The text includes the link so
    // that the user can carry it to a browser by hand. No page check follows, because nothing is
    // touched after the wait.
    QCoro::Task<bool> telling = SupportSubmission::notice(
        this, u"download_link_dialog"_s, u"فتح الرابط"_s,
        u"لا يمكن فتح الرابط مباشرة. يمكنك نسخه ولصقه في المتصفح:\n\n"_s + m_link, u"حسناً"_s);
    co_await std::move(telling);
}

// Does not look at the scheme itself; the share actions pass it addresses from withQuery, which
// lets only https through. The notice is spawned because this method is no coroutine.
void DownloadPage::_openUrl(const QUrl& url) {
    if (opens(url))
        return;
    spawn(SupportSubmission::notice(this, u"download_url_dialog"_s, u"خطأ"_s,
                                    u"لا يمكن فتح الرابط: "_s + url.toString(), u"حسناً"_s),
          u"link"_s);
}

QUrl DownloadPage::whatsAppUrl() const {
    // The empty path keeps whatever path the settings address has, while the other two targets set
    // a fixed one.
    return withQuery(SupportContacts::setting(u"share_whatsapp_url"_s), QString(), u"text"_s,
                     u"تطبيق هالفيو ("_s + versionLabel + u") — نزّل التطبيق: "_s + m_link);
}

QUrl DownloadPage::facebookUrl() const {
    return withQuery(SupportContacts::setting(u"share_facebook_url"_s), u"/sharer/sharer.php"_s,
                     u"u"_s, m_link);
}

QUrl DownloadPage::telegramUrl() const {
    return withQuery(SupportContacts::setting(u"share_telegram_url"_s), u"/share/url"_s, u"url"_s,
                     m_link);
}

void DownloadPage::_shareToWhatsApp() {
    const QUrl url = whatsAppUrl();
    if (!url.isValid())
        ScreenOpener::showNotAvailable(this, u"مشاركة عبر WhatsApp"_s);
    else
        _openUrl(url);
}

void DownloadPage::_copyToClipboard() {
    QApplication::clipboard()->setText(m_link);
    showSnackBar(this, u"تم نسخ الرابط إلى الحافظة"_s);
}

void DownloadPage::_shareGeneric() {
    const QString subject = u"هالفيو - اجتماعي وإنتاجي"_s;
    const QString text = u"تطبيق هالفيو ("_s + versionLabel +
                         u") - اجتماعي وإنتاجي — شبكة اجتماعية مبتكرة مع ميزات جديدة ومحسنة"_s +
                         u"\n\n"_s + u"حمل الإصدار "_s + versionLabel + u" الآن: "_s + m_link;
    // A supplied share function replaces the mail route completely, so the mail address below is
    // not even built.
    if (m_options.shareText) {
        m_options.shareText(subject, text);
        return;
    }
    // The desktop's share facility is the mail composer.
    QUrl mail(u"mailto:"_s);
    QUrlQuery query;
    // Subject and body are encoded one by one, which keeps the blank line of the text inside the
    // body as %0A%0A and stops any "&" from starting a new field.
    query.addQueryItem(u"subject"_s, QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(u"body"_s, QString::fromUtf8(QUrl::toPercentEncoding(text)));
    mail.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (m_options.openLink)
        m_options.openLink(mail);
}

void DownloadPage::_showShareSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName(u"download_share_sheet"_s);
    // The sheet is created without a parent and so has no page direction to inherit; it is set
    // explicitly.
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(12, 12, 12, 16);
    struct Row {
        QString name, text, icon;
        QColor colour;
        std::function<void()> act;
    };
    // The row actions outlive this call, so they hold a guarded pointer and do nothing once the
    // page is gone.
    QPointer self{this};
    const QList<Row> rows{
        {u"share_whatsapp"_s, u"مشاركة عبر WhatsApp"_s, u"send"_s, QColor(0x25, 0xD3, 0x66),
         [self] {
             if (self)
                 self->_shareToWhatsApp();
         }},
        {u"share_facebook"_s, u"مشاركة على فيسبوك"_s, u"facebook"_s, QColor(0x18, 0x77, 0xF2),
         [self] {
             if (!self)
                 return;
             const QUrl url = self->facebookUrl();
             if (url.isValid())
                 self->_openUrl(url);
             else
                 ScreenOpener::showNotAvailable(self, u"مشاركة على فيسبوك"_s);
         }},
        {u"share_telegram"_s, u"مشاركة عبر Telegram"_s, u"send"_s, QColor(0x22, 0x9E, 0xD9),
         [self] {
             if (!self)
                 return;
             const QUrl url = self->telegramUrl();
             if (url.isValid())
                 self->_openUrl(url);
             else
                 ScreenOpener::showNotAvailable(self, u"مشاركة عبر Telegram"_s);
         }},
        {u"share_copy"_s, u"نسخ رابط التحميل"_s, u"content_copy"_s, kDark,
         [self] {
             if (self)
                 self->_copyToClipboard();
         }},
        {u"share_more"_s, u"المزيد..."_s, u"more_horiz"_s, kDark,
         [self] {
             if (self)
                 self->_shareGeneric();
         }},
    };
    for (const Row& r : rows) {
        auto* b = new QPushButton(r.text, sheet);
        b->setObjectName(r.name);
        b->setFlat(true);
        b->setIcon(Icons::icon(r.icon, r.colour, 22));
        b->setMinimumHeight(44);
        // The action is captured by value because the list of rows ends with this method. The
        // sheet is told to close first, so that a message opened by the action is not stacked on
        // it.
        connect(b, &QPushButton::clicked, b, [b, act = r.act] {
            closeDialog(b);
            act();
        });
        col->addWidget(b);
    }
    showBottomSheet(this, sheet);
}

void DownloadPage::_openFullscreen(int index) {
    // The path already begins with a colon, so the prefix turns ":/assets/..." into the address
    // "qrc:/assets/...", the URL form of the same resource.
    auto* view = new media::ZoomImageView(QUrl(u"qrc"_s + shotPath(index)));
    view->setObjectName(u"download_fullscreen"_s);
    view->setScaleRange(1.0, 4.0);
    view->setMinimumSize(320, 480);
    // A tap on the picture closes the dialog; the view is its own receiver, so the connection ends
    // with it.
    QObject::connect(view, &media::ZoomImageView::tapped, view, [view] { closeDialog(view); });
    DialogOptions options;
    options.background = Qt::black;
    options.maxWidth = 900;
    options.margin = 16;
    showDialog(this, view, options);
}

} // namespace halvio
