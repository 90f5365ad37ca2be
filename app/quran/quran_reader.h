#pragma once

#include "app/quran/repeat_mode.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <optional>

namespace halvio {

class PreferenceStore;
class QuranPlayer;
namespace tools {
class QuranTextClient;
}

// The state and logic of the Quran reader: the page shown (from the text service), the ayah
// the player bar controls, repeat and surah auto-play, downloads and bookmarks. The page asked
// for last wins: an older reply is dropped. Recitations play only from the hosts the settings
// allow. Everything runs on the UI thread; the screen redraws on `changed`.
class QuranReader : public QObject {
    Q_OBJECT
public:
    struct Options {
        tools::QuranTextClient* client = nullptr;
        QuranPlayer* player = nullptr;
        // The process's store when null.
        PreferenceStore* preferences = nullptr;
        // Where downloads go; the application's temporary folder when empty.
        QString downloadFolder;
    };
    static const QString kBookmarksKey; // "quran_bookmarks": bookmarked pages as decimal texts

    explicit QuranReader(Options options, QObject* parent = nullptr);
    ~QuranReader() override;

    // The start sequence: bookmarks, player events, page 1.
    void start();

    int currentPage() const { return _currentPage; }
    bool isLoading() const { return _isLoading; }
    const QJsonArray& ayahs() const { return _ayahs; }
    QString surahName() const { return _surahName; }
    std::optional<int> currentAyahNumber() const { return _currentAyahNumber; }
    bool isAudioLoading(int number) const { return _audioLoading.value(number, false); }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    bool playerShown() const { return _playerShown; }
    bool autoPlaySurahs() const { return _autoPlaySurahs; }
    bool sequenceActive() const { return _sequenceActive; }
    std::optional<int> sequenceSurah() const { return _sequenceSurah; }
    int sequenceIndex() const { return _sequenceIndex; }
    RepeatMode repeatMode() const { return _repeatMode; }
    const QList<int>& bookmarks() const { return _bookmarks; }
    bool isPlaying() const;

    static int ayahNumber(const QJsonObject& ayah);
    static std::optional<int> surahNumberOf(const QJsonObject& ayah);

    QCoro::Task<> _loadPage(int page);
    QCoro::Task<> _nextPage();
    QCoro::Task<> _previousPage();
    QCoro::Task<> openSurah(int surah);
    QCoro::Task<std::optional<QString>> _getAyahAudioUrl(QJsonObject ayah);
    QCoro::Task<> _playAyah(QJsonObject ayah);
    QCoro::Task<> _playNextAyah();
    QCoro::Task<> _playPrevAyah();
    // The player bar's play control: pause (hiding the bar) or resume.
    void togglePlayback();
    void seek(qint64 ms);
    void cycleRepeatMode();
    QCoro::Task<> toggleAutoPlay();
    QCoro::Task<> _startAutoPlayFromCurrentSurah();
    QCoro::Task<> _loadSurahAndStartSequence(int surah);
    void _stopAutoPlaySurahs();
    QCoro::Task<> _downloadCurrentAyah();
    void _loadBookmarks();
    void _saveBookmark();
    void _removeBookmark(int page);

Q_SIGNALS:
    void changed();
    void pageChanged();
    void positionUpdated();
    void message(const QString& text);

private:
    void _saveBookmarks();
    void onCompleted();
    std::optional<int> indexOnPage(int number) const;
    PreferenceStore& preferences() const;

    Options m_options;
    int _currentPage = 1;
    bool _isLoading = false;
    QJsonArray _ayahs;
    QString _surahName;
    std::optional<int> _currentAyahNumber;
    QHash<int, bool> _audioLoading;
    qint64 _position = 0;
    qint64 _duration = 0;
    bool _playerShown = false;
    bool _autoPlaySurahs = false;
    bool _sequenceActive = false;
    std::optional<int> _sequenceSurah;
    QJsonArray _sequenceAyahs;
    int _sequenceIndex = 0;
    RepeatMode _repeatMode = RepeatMode::none;
    QList<int> _bookmarks;
    // Page requests: only the newest one's reply is shown.
    Generation m_pageLoads;
    // Play requests: the last one to reach the player wins.
    Generation m_plays;
};

} // namespace halvio
