#include "app/quran/quran_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/quran/quran_lists.h"
#include "app/quran/quran_media_player.h"
#include "app/quran/quran_reader.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The number of an ayah in its surah, in a circle.
class AyahNumberCircle : public QWidget {
public:
    AyahNumberCircle(int number, QColor fill, QColor text, QWidget* parent)
        : QWidget(parent)
        , m_number(number)
        , m_fill(fill)
        , m_text(text) {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        p.setPen(m_text);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    QColor m_fill;
    QColor m_text;
};

QToolButton* barButton(const QString& objectName, const QString& tooltip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    return b;
}

bool isSajda(const QJsonValue& v) {
    return (v.isBool() && v.toBool()) || (v.isString() && v.toString() == u"true"_s);
}

} // namespace

QuranPage::QuranPage(Options options, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"quranPage"_s);
    // Narrow windows: the page takes what it is given; the ayahs wrap and the body scrolls.
    setMinimumWidth(320);
    QuranPlayer* player = options.player;
    if (!player) {
        m_ownPlayer = std::make_unique<QuranMediaPlayer>();
        player = m_ownPlayer.get();
    }
    m_reader = new QuranReader(
        {options.client, player, options.preferences, options.downloadFolder}, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 6, 12, 6);
    auto* title = new QLabel(u"القرآن الكريم"_s, this);
    title->setObjectName(u"quranTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    bar->addWidget(title, 1);
    auto* index = barButton(u"quranIndex"_s, u"الفهرس"_s, this);
    auto* hizbs = barButton(u"quranHizbs"_s, u"الأحزاب"_s, this);
    m_autoPlay = barButton(u"quranAutoPlay"_s, u"تشغيل تلقائي للسور"_s, this);
    m_night = barButton(u"quranNight"_s, u"الوضع الليلي"_s, this);
    auto* bookmark = barButton(u"quranBookmark"_s, u"حفظ علامة"_s, this);
    for (QToolButton* b : {index, hizbs, m_autoPlay, m_night, bookmark})
        bar->addWidget(b);
    connect(index, &QToolButton::clicked, this, [this] { spawn(openSurahSheet()); });
    connect(hizbs, &QToolButton::clicked, this, [this] { spawn(openHizbSheet()); });
    connect(m_autoPlay, &QToolButton::clicked, this,
            [this] { spawn(m_reader->toggleAutoPlay(), u"quran auto-play"_s); });
    connect(m_night, &QToolButton::clicked, this, &QuranPage::toggleNightMode);
    connect(bookmark, &QToolButton::clicked, this, [this] { m_reader->_saveBookmark(); });
    AppTheme::onThemeChange(index, [this, index, hizbs, bookmark] {
        const QColor c = ThemeData::of(this).colors.primaryText;
        index->setIcon(Icons::icon(u"format_list_bulleted"_s, c));
        hizbs->setIcon(Icons::icon(u"bookmarks"_s, c));
        bookmark->setIcon(Icons::icon(u"bookmark_add"_s, c));
        refreshControls();
    });
    column->addLayout(bar);

    // Header line.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 2, 16, 6);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"quranPageLabel"_s);
    m_surahLabel = new QLabel(this);
    m_surahLabel->setObjectName(u"quranSurahName"_s);
    header->addWidget(m_pageLabel);
    header->addStretch(1);
    header->addWidget(m_surahLabel);
    column->addLayout(header);

    // Body.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"quranScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(u"quranBody"_s);
    body->setAutoFillBackground(true);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(12, 8, 12, 8);
    m_panel = new QWidget(body);
    m_panel->setObjectName(u"quranAyahPanel"_s);
    m_panel->setAutoFillBackground(true);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(12, 12, 12, 12);
    m_panelLayout->setSpacing(10);
    bodyColumn->addWidget(m_panel);
    auto* sizeLine = new QHBoxLayout;
    auto* minus = new QPushButton(u"-"_s, body);
    minus->setObjectName(u"quranFontMinus"_s);
    auto* plus = new QPushButton(u"+"_s, body);
    plus->setObjectName(u"quranFontPlus"_s);
    m_sizeLabel = new QLabel(body);
    m_sizeLabel->setObjectName(u"quranFontSize"_s);
    sizeLine->addStretch(1);
    sizeLine->addWidget(minus);
    sizeLine->addWidget(m_sizeLabel);
    sizeLine->addWidget(plus);
    sizeLine->addStretch(1);
    bodyColumn->addLayout(sizeLine);
    connect(minus, &QPushButton::clicked, this, [this] { changeFontSize(-2); });
    connect(plus, &QPushButton::clicked, this, [this] { changeFontSize(2); });
    m_bookmarksBox = new QWidget(body);
    m_bookmarksBox->setObjectName(u"quranBookmarks"_s);
    new QVBoxLayout(m_bookmarksBox);
    bodyColumn->addWidget(m_bookmarksBox);
    bodyColumn->addStretch(1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    // Player bar.
    m_playerBar = new QWidget(this);
    m_playerBar->setObjectName(u"quranPlayerBar"_s);
    auto* playerColumn = new QVBoxLayout(m_playerBar);
    playerColumn->setContentsMargins(12, 4, 12, 4);
    auto* timeLine = new QHBoxLayout;
    m_positionLabel = new QLabel(m_playerBar);
    m_positionLabel->setObjectName(u"quranPosition"_s);
    m_slider = new QSlider(Qt::Horizontal, m_playerBar);
    m_slider->setObjectName(u"quranSlider"_s);
    m_durationLabel = new QLabel(m_playerBar);
    m_durationLabel->setObjectName(u"quranDuration"_s);
    timeLine->addWidget(m_positionLabel);
    timeLine->addWidget(m_slider, 1);
    timeLine->addWidget(m_durationLabel);
    playerColumn->addLayout(timeLine);
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) { m_reader->seek(ms); });
    auto* controls = new QHBoxLayout;
    auto* prevAyah = barButton(u"quranPrevAyah"_s, u"الآية السابقة"_s, m_playerBar);
    m_playPause = barButton(u"quranPlayPause"_s, u"تشغيل أو إيقاف"_s, m_playerBar);
    auto* nextAyah = barButton(u"quranNextAyah"_s, u"الآية التالية"_s, m_playerBar);
    m_repeat = barButton(u"quranRepeat"_s, u"التكرار"_s, m_playerBar);
    auto* download = barButton(u"quranDownload"_s, u"تحميل"_s, m_playerBar);
    controls->addStretch(1);
    for (QToolButton* b : {prevAyah, m_playPause, nextAyah, m_repeat, download})
        controls->addWidget(b);
    controls->addStretch(1);
    playerColumn->addLayout(controls);
    connect(prevAyah, &QToolButton::clicked, this,
            [this] { spawn(m_reader->_playPrevAyah(), u"quran previous ayah"_s); });
    connect(nextAyah, &QToolButton::clicked, this,
            [this] { spawn(m_reader->_playNextAyah(), u"quran next ayah"_s); });
    connect(m_playPause, &QToolButton::clicked, this, [this] { m_reader->togglePlayback(); });
    connect(m_repeat, &QToolButton::clicked, this, [this] { m_reader->cycleRepeatMode(); });
    connect(download, &QToolButton::clicked, this,
            [this] { spawn(m_reader->_downloadCurrentAyah(), u"quran download"_s); });
    AppTheme::onThemeChange(prevAyah, [this, prevAyah, nextAyah, download] {
        const QColor c = ThemeData::of(this).colors.primaryText;
        prevAyah->setIcon(Icons::icon(u"skip_next"_s, c));
        nextAyah->setIcon(Icons::icon(u"skip_previous"_s, c));
        download->setIcon(Icons::icon(u"download"_s, c));
    });
    column->addWidget(m_playerBar);

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 4, 12, 8);
    m_prevPage = new QPushButton(u"الصفحة السابقة"_s, this);
    m_prevPage->setObjectName(u"quranPrevPage"_s);
    m_nextPage = new QPushButton(u"الصفحة التالية"_s, this);
    m_nextPage->setObjectName(u"quranNextPage"_s);
    bottom->addWidget(m_prevPage);
    bottom->addStretch(1);
    bottom->addWidget(m_nextPage);
    column->addLayout(bottom);
    connect(m_prevPage, &QPushButton::clicked, this,
            [this] { spawn(m_reader->_previousPage(), u"quran previous page"_s); });
    connect(m_nextPage, &QPushButton::clicked, this,
            [this] { spawn(m_reader->_nextPage(), u"quran next page"_s); });

    connect(m_reader, &QuranReader::pageChanged, this, [this] {
        rebuildAyahs();
        refreshControls();
    });
    connect(m_reader, &QuranReader::changed, this, [this] {
        rebuildAyahs();
        refreshControls();
    });
    connect(m_reader, &QuranReader::positionUpdated, this, &QuranPage::refreshPlayerBar);
    connect(m_reader, &QuranReader::message, this,
            [this](const QString& text) { showSnackBar(this, text); });
    applyColours();
    rebuildAyahs();
    refreshControls();
    m_reader->start();
}

QuranPage::~QuranPage() {
    // The reader goes before the player it listens to.
    delete m_reader;
    m_reader = nullptr;
}

void QuranPage::changeFontSize(int delta) {
    _fontSize = std::clamp(_fontSize + delta, 16.0, 40.0);
    rebuildAyahs();
    refreshControls();
}

void QuranPage::toggleNightMode() {
    _isNightMode = !_isNightMode;
    applyColours();
    rebuildAyahs();
    refreshControls();
}

void QuranPage::applyColours() {
    const QColor ground = _isNightMode ? Qt::black : Qt::white;
    const QColor panel = _isNightMode ? QColor(0x21, 0x21, 0x21) : QColor(0xFA, 0xFA, 0xF5);
    QPalette bodyPalette = m_scroll->widget()->palette();
    bodyPalette.setColor(QPalette::Window, ground);
    bodyPalette.setColor(QPalette::WindowText, _isNightMode ? Qt::white : QColor(0x21, 0x21, 0x21));
    m_scroll->widget()->setPalette(bodyPalette);
    QPalette panelPalette = m_panel->palette();
    panelPalette.setColor(QPalette::Window, panel);
    m_panel->setPalette(panelPalette);
}

void QuranPage::rebuildAyahs() {
    if (!m_reader)
        return;
    // A row's own play button may be the one being tapped.
    LayoutClearing::clearLater(m_panelLayout);
    const QColor text = _isNightMode ? Qt::white : QColor(0x1B, 0x1B, 0x1B);
    const QColor circle = _isNightMode ? QColor(0xFF, 0xD5, 0x4F) : QColor(0xB7, 0x1C, 0x1C);
    const QColor circleText = _isNightMode ? Qt::black : Qt::white;
    if (m_reader->isLoading()) {
        auto* spinner = new LoadingSpinner(28, circle, 3, m_panel);
        spinner->setObjectName(u"quranLoading"_s);
        m_panelLayout->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    QFont ayahFont;
    ayahFont.setFamilies({u"UthmanicHafs"_s, u"Amiri Quran"_s, u"Amiri"_s});
    ayahFont.setPointSizeF(_fontSize * 0.75);
    const QJsonArray& ayahs = m_reader->ayahs();
    for (int i = 0; i < ayahs.size(); ++i) {
        const QJsonObject ayah = ayahs[i].toObject();
        const int number = QuranReader::ayahNumber(ayah);
        auto* row = new QWidget(m_panel);
        row->setObjectName(u"quranAyah_%1"_s.arg(number));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(ayah.value(u"text"_s).toString(), row);
        label->setObjectName(u"quranAyahText_%1"_s.arg(number));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setLayoutDirection(Qt::RightToLeft);
        // Absolute: a plain right in a right-to-left label is mirrored to the left. At the top,
        // level with its number's circle, not lines below it.
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
        label->setFont(ayahFont);
        // Wrapped to the panel's width, never widening the page.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(60);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, text);
        label->setPalette(lp);
        line->addWidget(label, 1);
        line->addWidget(
            new AyahNumberCircle(ayah.value(u"numberInSurah"_s).toInt(0), circle, circleText, row),
            0, Qt::AlignTop);
        auto* controls = new QVBoxLayout;
        if (m_reader->isAudioLoading(number)) {
            auto* spinner = new LoadingSpinner(20, circle, 2, row);
            spinner->setObjectName(u"quranAyahLoading_%1"_s.arg(number));
            controls->addWidget(spinner);
        } else {
            const bool playing = m_reader->currentAyahNumber() == number && m_reader->isPlaying();
            auto* play = barButton(u"quranAyahPlay_%1"_s.arg(number),
                                   playing ? u"إيقاف"_s : u"تشغيل"_s, row);
            play->setIcon(Icons::icon(playing ? u"pause_circle"_s : u"play_circle"_s, circle));
            play->setProperty("playing", playing);
            connect(play, &QToolButton::clicked, this,
                    [this, ayah] { spawn(m_reader->_playAyah(ayah), u"quran play ayah"_s); });
            controls->addWidget(play);
        }
        if (isSajda(ayah.value(u"sajda"_s))) {
            auto* sajda = new QLabel(u"سجدة"_s, row);
            sajda->setObjectName(u"quranSajda_%1"_s.arg(number));
            controls->addWidget(sajda);
        }
        controls->addStretch(1);
        line->addLayout(controls);
        m_panelLayout->addWidget(row);
        row->show();
    }
}

void QuranPage::refreshControls() {
    // The theme hook runs once while the page is still being built.
    if (!m_reader || !m_nextPage)
        return;
    const ThemeData& theme = ThemeData::of(this);
    const QColor plain = theme.colors.primaryText;
    const QColor accent(0xB7, 0x1C, 0x1C);
    m_autoPlay->setIcon(
        Icons::icon(u"playlist_play"_s, m_reader->autoPlaySurahs() ? accent : plain));
    m_autoPlay->setProperty("highlighted", m_reader->autoPlaySurahs());
    m_night->setIcon(Icons::icon(_isNightMode ? u"light_mode"_s : u"dark_mode"_s, plain));
    m_pageLabel->setText(u"الصفحة %1 من %2"_s.arg(m_reader->currentPage()).arg(QuranLists::kPages));
    m_surahLabel->setText(m_reader->surahName());
    m_sizeLabel->setText(u"حجم الخط: "_s + QString::number(int(_fontSize)));
    m_prevPage->setEnabled(m_reader->currentPage() >= 2);
    m_nextPage->setEnabled(m_reader->currentPage() <= 603);

    // Bookmarks, in the order they were added.
    auto* layout = m_bookmarksBox->layout();
    // The tapped button may be a bookmark row's own.
    LayoutClearing::clearLater(layout);
    m_bookmarksBox->setVisible(!m_reader->bookmarks().isEmpty());
    for (int page : m_reader->bookmarks()) {
        auto* row = new QWidget(m_bookmarksBox);
        row->setObjectName(u"quranBookmark_%1"_s.arg(page));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(u"الصفحة "_s + QString::number(page), row), 1);
        auto* open = new QPushButton(u"فتح"_s, row);
        open->setObjectName(u"quranBookmarkOpen_%1"_s.arg(page));
        auto* remove = new QPushButton(u"حذف"_s, row);
        remove->setObjectName(u"quranBookmarkRemove_%1"_s.arg(page));
        line->addWidget(open);
        line->addWidget(remove);
        connect(open, &QPushButton::clicked, this,
                [this, page] { spawn(m_reader->_loadPage(page), u"quran bookmark"_s); });
        connect(remove, &QPushButton::clicked, this,
                [this, page] { m_reader->_removeBookmark(page); });
        layout->addWidget(row);
    }

    // The player bar shows while an ayah is current; from the first playback on its room stays.
    const bool shown = m_reader->playerShown() && m_reader->currentAyahNumber().has_value();
    m_playerBar->setVisible(m_reader->playerShown());
    for (QWidget* child : m_playerBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(shown);
    m_playPause->setIcon(Icons::icon(m_reader->isPlaying() ? u"pause"_s : u"play_arrow"_s, plain));
    const bool repeating = m_reader->repeatMode() != RepeatMode::none;
    m_repeat->setIcon(
        Icons::icon(m_reader->repeatMode() == RepeatMode::one ? u"repeat_one"_s : u"repeat"_s,
                    repeating ? accent : plain));
    refreshPlayerBar();
}

void QuranPage::refreshPlayerBar() {
    if (!m_reader || !m_slider)
        return;
    const qint64 length = std::max<qint64>(1, m_reader->duration());
    m_positionLabel->setText(QuranLists::formatDuration(m_reader->position()));
    m_durationLabel->setText(QuranLists::formatDuration(m_reader->duration()));
    if (!m_slider->isSliderDown()) {
        m_slider->setRange(0, int(std::min<qint64>(length, INT_MAX)));
        m_slider->setValue(int(std::clamp<qint64>(m_reader->position(), 0, length)));
    }
}

QCoro::Task<> QuranPage::openSurahSheet() {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"quranSurahSheet"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(content);
    const QStringList& names = QuranLists::surahNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* entry = new QPushButton(u"%1. %2"_s.arg(i + 1).arg(names[i]), content);
        entry->setObjectName(u"quranSurahEntry_%1"_s.arg(i + 1));
        entry->setFlat(true);
        const int surah = i + 1;
        connect(entry, &QPushButton::clicked, content,
                [content, surah] { closeDialog(content, surah); });
        column->addWidget(entry);
    }
    BottomSheetOptions options;
    options.heightFraction = 0.8;
    const PageResult result = showBottomSheet(this, content, options);
    const QVariant chosen = co_await result;
    if (!self || !chosen.isValid())
        co_return;
    co_await m_reader->openSurah(chosen.toInt());
}

QCoro::Task<> QuranPage::openHizbSheet() {
    QPointer self{this};
    auto* content = new QWidget;
    content->setObjectName(u"quranHizbSheet"_s);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(content);
    for (const QuranLists::Hizb& hizb : QuranLists::hizbs()) {
        auto* entry = new QPushButton(
            u"الحزب %1\nمن صفحة %2 إلى %3"_s.arg(hizb.number).arg(hizb.startPage).arg(hizb.endPage),
            content);
        entry->setObjectName(u"quranHizbEntry_%1"_s.arg(hizb.number));
        entry->setFlat(true);
        const int page = hizb.startPage;
        connect(entry, &QPushButton::clicked, content,
                [content, page] { closeDialog(content, page); });
        column->addWidget(entry);
    }
    BottomSheetOptions options;
    options.heightFraction = 0.8;
    const PageResult result = showBottomSheet(this, content, options);
    const QVariant chosen = co_await result;
    if (!self || !chosen.isValid())
        co_return;
    co_await m_reader->_loadPage(chosen.toInt());
}

} // namespace halvio
