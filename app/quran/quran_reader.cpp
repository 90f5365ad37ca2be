#include "app/quran/quran_reader.h"

#include "app/quran/quran_lists.h"
#include "app/quran/quran_player.h"
#include "platform/async/generation.h"
#include "platform/media/temp_files.h"
#include "platform/store/preference_store.h"
#include "platform/tools/quran_text_client.h"
#include "platform/ui/spawn.h"

#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

const QString QuranReader::kBookmarksKey = u"quran_bookmarks"_s;

QuranReader::QuranReader(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options)) {}

QuranReader::~QuranReader() = default;

PreferenceStore& QuranReader::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

void QuranReader::start() {
    _loadBookmarks();
    QuranPlayer* player = m_options.player;
    connect(player, &QuranPlayer::positionChanged, this, [this](qint64 ms) {
        _position = ms;
        Q_EMIT positionUpdated();
    });
    connect(player, &QuranPlayer::durationChanged, this, [this](qint64 ms) {
        _duration = std::max<qint64>(0, ms);
        Q_EMIT positionUpdated();
    });
    connect(player, &QuranPlayer::playingChanged, this, [this] { Q_EMIT changed(); });
    connect(player, &QuranPlayer::completed, this, &QuranReader::onCompleted);
    connect(player, &QuranPlayer::failed, this, [this] {
        if (!_currentAyahNumber)
            return;
        _currentAyahNumber.reset();
        Q_EMIT message(u"فشل تشغيل الصوت"_s);
        Q_EMIT changed();
    });
    spawn(_loadPage(1), u"quran first page"_s);
}

bool QuranReader::isPlaying() const {
    return m_options.player && m_options.player->isPlaying();
}

int QuranReader::ayahNumber(const QJsonObject& ayah) {
    return ayah.value(u"number"_s).toInt(0);
}

std::optional<int> QuranReader::surahNumberOf(const QJsonObject& ayah) {
    const QJsonValue surah = ayah.value(u"surah"_s);
    if (surah.isObject()) {
        const QJsonValue n = surah.toObject().value(u"number"_s);
        if (n.isDouble())
            return n.toInt();
        return std::nullopt;
    }
    if (surah.isDouble())
        return surah.toInt();
    return std::nullopt;
}

std::optional<int> QuranReader::indexOnPage(int number) const {
    for (int i = 0; i < _ayahs.size(); ++i)
        if (ayahNumber(_ayahs[i].toObject()) == number)
            return i;
    return std::nullopt;
}

QCoro::Task<> QuranReader::_loadPage(int page) {
    QPointer self{this};
    const Generation::Ticket ticket = m_pageLoads.next();
    _isLoading = true;
    _ayahs = QJsonArray();
    _surahName.clear();
    Q_EMIT pageChanged();
    const std::optional<QJsonArray> ayahs = co_await m_options.client->fetchPage(page);
    // A newer request owns the page now: this reply is dropped.
    if (!self || !ticket.isCurrent())
        co_return;
    if (ayahs) {
        _ayahs = *ayahs;
        const QJsonObject first = _ayahs.isEmpty() ? QJsonObject() : _ayahs.first().toObject();
        _surahName = first.value(u"surah"_s).toObject().value(u"name"_s).toString();
        _currentPage = page;
    }
    _isLoading = false;
    Q_EMIT pageChanged();
}

QCoro::Task<> QuranReader::_nextPage() {
    if (_currentPage < QuranLists::kPages)
        co_await _loadPage(_currentPage + 1);
}

QCoro::Task<> QuranReader::_previousPage() {
    if (_currentPage > 1)
        co_await _loadPage(_currentPage - 1);
}

QCoro::Task<> QuranReader::openSurah(int surah) {
    QPointer self{this};
    const std::optional<QJsonArray> ayahs = co_await m_options.client->fetchSurah(surah);
    if (!self)
        co_return;
    const QJsonValue page =
        ayahs && !ayahs->isEmpty() ? ayahs->first().toObject().value(u"page"_s) : QJsonValue();
    const int target = page.isDouble() ? page.toInt() : 1;
    const int shown = target >= 1 && target <= QuranLists::kPages ? target : 1;
    co_await _loadPage(shown);
}

QCoro::Task<std::optional<QString>> QuranReader::_getAyahAudioUrl(QJsonObject ayah) {
    QPointer self{this};
    QString address = ayah.value(u"audio"_s).toString();
    if (address.isEmpty()) {
        const std::optional<int> surah = surahNumberOf(ayah);
        if (!surah)
            co_return std::nullopt;
        const std::optional<QJsonArray> ayahs = co_await m_options.client->fetchSurah(*surah);
        if (!self || !ayahs)
            co_return std::nullopt;
        for (const QJsonValue& v : *ayahs)
            if (ayahNumber(v.toObject()) == ayahNumber(ayah)) {
                address = v.toObject().value(u"audio"_s).toString();
                break;
            }
    }
    // Only recitations from the configured hosts, over https (http only for the local
    // stand-in): nothing local or foreign is played or saved.
    if (address.isEmpty() || !m_options.client->settings().allowsAudio(QUrl(address)))
        co_return std::nullopt;
    co_return address;
}

QCoro::Task<> QuranReader::_playAyah(QJsonObject ayah) {
    QPointer self{this};
    const int k = ayahNumber(ayah);
    const Generation::Ticket ticket = m_plays.next();
    _audioLoading[k] = true;
    Q_EMIT changed();
    const std::optional<QString> address = co_await _getAyahAudioUrl(ayah);
    if (!self)
        co_return;
    _audioLoading[k] = false;
    Q_EMIT changed();
    if (!address) {
        Q_EMIT message(u"لا يوجد ملف صوتي متاح لهذه الآية"_s);
        co_return;
    }
    if (!ticket.isCurrent())
        co_return;
    QuranPlayer* player = m_options.player;
    if (_currentAyahNumber == k && player->isPlaying()) {
        player->pause();
        _currentAyahNumber.reset();
        Q_EMIT changed();
        co_return;
    }
    player->stop();
    player->setSource(QUrl(*address));
    player->play();
    _currentAyahNumber = k;
    _playerShown = true;
    Q_EMIT changed();
}

QCoro::Task<> QuranReader::_playNextAyah() {
    QPointer self{this};
    if (!_currentAyahNumber)
        co_return;
    const std::optional<int> at = indexOnPage(*_currentAyahNumber);
    if (at && *at < _ayahs.size() - 1) {
        co_await _playAyah(_ayahs[*at + 1].toObject());
        co_return;
    }
    if (_currentPage >= QuranLists::kPages) {
        _currentAyahNumber.reset();
        Q_EMIT changed();
        co_return;
    }
    co_await _loadPage(_currentPage + 1);
    if (!self || _ayahs.isEmpty())
        co_return;
    co_await _playAyah(_ayahs.first().toObject());
}

QCoro::Task<> QuranReader::_playPrevAyah() {
    QPointer self{this};
    if (!_currentAyahNumber)
        co_return;
    const std::optional<int> at = indexOnPage(*_currentAyahNumber);
    if (at && *at > 0) {
        co_await _playAyah(_ayahs[*at - 1].toObject());
        co_return;
    }
    if (_currentPage <= 1)
        co_return;
    co_await _loadPage(_currentPage - 1);
    if (!self || _ayahs.isEmpty())
        co_return;
    co_await _playAyah(_ayahs.last().toObject());
}

void QuranReader::togglePlayback() {
    QuranPlayer* player = m_options.player;
    if (player->isPlaying()) {
        player->pause();
        _currentAyahNumber.reset();
    } else {
        player->play();
    }
    Q_EMIT changed();
}

void QuranReader::seek(qint64 ms) {
    m_options.player->seek(ms);
}

void QuranReader::cycleRepeatMode() {
    _repeatMode = nextRepeatMode(_repeatMode);
    Q_EMIT changed();
}

void QuranReader::onCompleted() {
    QuranPlayer* player = m_options.player;
    if (_repeatMode == RepeatMode::one) {
        player->seek(0);
        player->play();
        return;
    }
    if (_repeatMode == RepeatMode::all) {
        spawn(_playNextAyah(), u"quran next ayah"_s);
        return;
    }
    if (_autoPlaySurahs && _sequenceActive) {
        if (_sequenceIndex < _sequenceAyahs.size() - 1) {
            ++_sequenceIndex;
            spawn(_playAyah(_sequenceAyahs[_sequenceIndex].toObject()), u"quran sequence"_s);
        } else if (!_sequenceSurah || *_sequenceSurah > 113) {
            _stopAutoPlaySurahs();
        } else {
            spawn(_loadSurahAndStartSequence(*_sequenceSurah + 1), u"quran next surah"_s);
        }
        return;
    }
    if (_autoPlaySurahs) {
        spawn(_playNextAyah(), u"quran next ayah"_s);
        return;
    }
    _currentAyahNumber.reset();
    Q_EMIT changed();
}

QCoro::Task<> QuranReader::toggleAutoPlay() {
    if (_autoPlaySurahs) {
        _stopAutoPlaySurahs();
        co_return;
    }
    co_await _startAutoPlayFromCurrentSurah();
}

QCoro::Task<> QuranReader::_startAutoPlayFromCurrentSurah() {
    QPointer self{this};
    _autoPlaySurahs = true;
    _sequenceActive = true;
    Q_EMIT changed();
    Q_EMIT message(u"بدأ التشغيل التلقائي من السورة الحالية"_s);
    if (_ayahs.isEmpty()) {
        co_await _loadPage(_currentPage);
        if (!self)
            co_return;
    }
    const QJsonObject first = _ayahs.isEmpty() ? QJsonObject() : _ayahs.first().toObject();
    if (const std::optional<int> surah = surahNumberOf(first)) {
        co_await _loadSurahAndStartSequence(*surah);
        co_return;
    }
    if (!first.isEmpty()) {
        const std::optional<QString> address = co_await _getAyahAudioUrl(first);
        if (!self)
            co_return;
        if (address) {
            co_await _playAyah(first);
            co_return;
        }
    }
    Q_EMIT message(u"تعذّر بدء التشغيل التلقائي — لا توجد ملفات صوتية متاحة"_s);
    _stopAutoPlaySurahs();
}

QCoro::Task<> QuranReader::_loadSurahAndStartSequence(int surah) {
    QPointer self{this};
    const std::optional<QJsonArray> ayahs = co_await m_options.client->fetchSurah(surah);
    if (!self)
        co_return;
    if (!ayahs || ayahs->isEmpty() || !_autoPlaySurahs) {
        _stopAutoPlaySurahs();
        co_return;
    }
    _sequenceSurah = surah;
    // The surah's own replies carry no surah object: keep its number on every ayah so an
    // address can be looked up again.
    QJsonArray sequence;
    for (const QJsonValue& v : *ayahs) {
        QJsonObject a = v.toObject();
        if (!a.contains(u"surah"_s))
            a.insert(u"surah"_s, surah);
        sequence.append(a);
    }
    _sequenceAyahs = sequence;
    _sequenceIndex = 0;
    _sequenceActive = true;
    Q_EMIT changed();
    for (int i = 0; i < _sequenceAyahs.size(); ++i) {
        const QJsonObject ayah = _sequenceAyahs[i].toObject();
        const std::optional<QString> address = co_await _getAyahAudioUrl(ayah);
        if (!self)
            co_return;
        if (address) {
            _sequenceIndex = i;
            co_await _playAyah(ayah);
            co_return;
        }
    }
    _stopAutoPlaySurahs();
}

void QuranReader::_stopAutoPlaySurahs() {
    _autoPlaySurahs = false;
    _sequenceActive = false;
    _sequenceAyahs = QJsonArray();
    _sequenceIndex = 0;
    _sequenceSurah.reset();
    Q_EMIT changed();
}

QCoro::Task<> QuranReader::_downloadCurrentAyah() {
    QPointer self{this};
    if (!_currentAyahNumber) {
        Q_EMIT message(u"لا يوجد آية قيد التشغيل للتحميل"_s);
        co_return;
    }
    const std::optional<int> at = indexOnPage(*_currentAyahNumber);
    if (!at)
        co_return;
    const QJsonObject ayah = _ayahs[*at].toObject();
    const std::optional<QString> address = co_await _getAyahAudioUrl(ayah);
    if (!self)
        co_return;
    if (!address) {
        Q_EMIT message(u"لا يوجد ملف صوتي متاح لهذه الآية"_s);
        co_return;
    }
    const std::optional<QByteArray> bytes = co_await m_options.client->download(QUrl(*address));
    if (!self)
        co_return;
    const QString folder = m_options.downloadFolder.isEmpty()
                               ? media::TempFiles::instance().folder()
                               : m_options.downloadFolder;
    const QString path = folder + u"/ayah_"_s + QString::number(ayahNumber(ayah)) + u".mp3"_s;
    bool written = false;
    if (bytes && QDir().mkpath(folder)) {
        QSaveFile file(path);
        written =
            file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
    }
    Q_EMIT message(written ? u"تم تحميل الملف: "_s + path : u"فشل تحميل الملف"_s);
}

void QuranReader::_loadBookmarks() {
    _bookmarks = QuranLists::readBookmarks(
        preferences().getStringList(kBookmarksKey).value_or(QStringList()));
    Q_EMIT changed();
}

void QuranReader::_saveBookmark() {
    if (_bookmarks.contains(_currentPage))
        return;
    _bookmarks.append(_currentPage);
    Q_EMIT changed();
    _saveBookmarks();
}

void QuranReader::_removeBookmark(int page) {
    _bookmarks.removeAll(page);
    Q_EMIT changed();
    _saveBookmarks();
}

void QuranReader::_saveBookmarks() {
    preferences().setStringList(kBookmarksKey, QuranLists::bookmarkTexts(_bookmarks));
}

} // namespace halvio
