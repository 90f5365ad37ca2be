#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The reader's fixed lists and small rules: the 114 surah names, the 30 juz and 60 hizb page
// ranges of the 604-page print, the player's times and the stored bookmarks.
class QuranLists {
public:
    struct Hizb {
        int number;
        int startPage;
        int endPage;
    };

    static constexpr int kPages = 604;

    static const QStringList& surahNames();
    static int juzStartPage(int juz);
    static const QList<Hizb>& hizbs();
    // m:ss as two digits each (01:05), h:mm:ss from an hour on (1:02:03).
    static QString formatDuration(qint64 ms);
    // The stored list: pages 1 to 604 in order; entries that are not one are skipped.
    static QList<int> readBookmarks(const QStringList& stored);
    static QStringList bookmarkTexts(const QList<int>& pages);
};

} // namespace halvio
