#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class PreferenceStore;
class QuranPlayer;
class QuranReader;
namespace tools {
class QuranTextClient;
}

// The Quran reader screen: one page of ayahs with their play controls, page, surah and hizb
// navigation, auto-play, night mode, text size, bookmarks and the player bar.
class QuranPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Required; the page does not own it.
        tools::QuranTextClient* client = nullptr;
        // The platform's audio player when null; otherwise owned by the caller.
        QuranPlayer* player = nullptr;
        PreferenceStore* preferences = nullptr;
        QString downloadFolder;
    };

    explicit QuranPage(Options options, QWidget* parent = nullptr);
    ~QuranPage() override;

    QuranReader& reader() const { return *m_reader; }
    double fontSize() const { return _fontSize; }
    bool isNightMode() const { return _isNightMode; }

    void changeFontSize(int delta);
    void toggleNightMode();
    QCoro::Task<> openSurahSheet();
    QCoro::Task<> openHizbSheet();

private:
    void rebuildAyahs();
    void refreshControls();
    void refreshPlayerBar();
    void applyColours();

    std::unique_ptr<QuranPlayer> m_ownPlayer;
    QuranReader* m_reader = nullptr;
    double _fontSize = 24;
    bool _isNightMode = false;

    QToolButton* m_autoPlay = nullptr;
    QToolButton* m_night = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_surahLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QWidget* m_bookmarksBox = nullptr;
    QWidget* m_playerBar = nullptr;
    QLabel* m_positionLabel = nullptr;
    QLabel* m_durationLabel = nullptr;
    QSlider* m_slider = nullptr;
    QToolButton* m_playPause = nullptr;
    QToolButton* m_repeat = nullptr;
    QPushButton* m_prevPage = nullptr;
    QPushButton* m_nextPage = nullptr;
};

} // namespace halvio
