/*
 * Provides the fixed lists and small text conversions for browsing the Quran: surah names, juz and
 * hizb page ranges, durations and stored bookmarks. The name and hizb lists are built on first use
 * and then shared by reference; hizb ranges are derived from juzStartPage().
 */
#include "app/quran/quran_lists.h"

using namespace Qt::StringLiterals;

namespace halvio {

// Position carries the number: surah n is at index n - 1, so the order must not change.
const QStringList& QuranLists::surahNames() {
    static const QStringList names =
        u"الفاتحة,البقرة,آل عمران,النساء,المائدة,الأنعام,الأعراف,الأنفال,التوبة,يونس,هود,يوسف,الرعد,إبراهيم,الحجر,النحل,الإسراء,الكهف,مريم,طه,الأنبياء,الحج,المؤمنون,النور,الفرقان,الشعراء,النمل,القصص,العنكبوت,الروم,لقمان,السجدة,الأحزاب,سبأ,فاطر,يس,الصافات,ص,الزمر,غافر,فصلت,الشورى,الزخرف,الدخان,الجاثية,الأحقاف,محمد,الفتح,الحجرات,ق,الذاريات,الطور,النجم,القمر,الرحمن,الواقعة,الحديد,المجادلة,الحشر,الممتحنة,الصف,الجمعة,المنافقون,التغابن,الطلاق,التحريم,الملك,القلم,الحاقة,المعارج,نوح,الجن,المزمل,المدثر,القيامة,الإنسان,المرسلات,النبأ,النازعات,عبس,التكوير,الانفطار,المطففين,الانشقاق,البروج,الطارق,الأعلى,الغاشية,الفجر,البلد,الشمس,الليل,الضحى,الشرح,التين,العلق,القدر,البينة,الزلزلة,العاديات,القارعة,التكاثر,العصر,الهمزة,الفيل,قريش,الماعون,الكوثر,الكافرون,النصر,المسد,الإخلاص,الفلق,الناس"_s
            .split(u',');
    return names;
}

int QuranLists::juzStartPage(int juz) {
    // The first juz has 21 pages and the following starts are 20 apart: juz 2 starts at 22, juz 3
    // at 42 and juz 30 at 582.
    return juz <= 1 ? 1 : 20 * (juz - 1) + 2;
}

const QList<QuranLists::Hizb>& QuranLists::hizbs() {
    static const QList<Hizb> list = [] {
        QList<Hizb> out;
        for (int juz = 1; juz <= 30; ++juz) {
            const int start = juzStartPage(juz);
            const int end = juz == 30 ? kPages : juzStartPage(juz + 1) - 1;
            // The first hizb of a juz takes ten pages and the second the rest. Juz 1 spans 1 to 21
            // and gives 1-10 and 11-21; juz 2 gives 22-31 and 32-41. The last juz runs to kPages.
            // Numbers come from the list's size, so they run from 1 to 60.
            const int firstEnd = std::min(start + 9, end);
            out.append(Hizb{int(out.size()) + 1, start, firstEnd});
            out.append(Hizb{int(out.size()) + 1, firstEnd + 1, std::min(end, kPages)});
        }
        return out;
    }();
    return list;
}

QString QuranLists::formatDuration(qint64 ms) {
    // Part seconds are dropped and negative input counts as zero: 65999 ms gives "01:05", 3661000
    // ms gives "1:01:01" and -5 gives "00:00".
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 h = total / 3600, m = (total % 3600) / 60, s = total % 60;
    const QString mm = u"%1"_s.arg(qlonglong(m), 2, 10, QLatin1Char('0'));
    const QString ss = u"%1"_s.arg(qlonglong(s), 2, 10, QLatin1Char('0'));
    if (h == 0)
        return mm + u":"_s + ss;
    return QString::number(h) + u":"_s + mm + u":"_s + ss;
}

QList<int> QuranLists::readBookmarks(const QStringList& stored) {
    QList<int> pages;
    for (const QString& text : stored) {
        bool ok = false;
        // Comparing with the number written back rejects forms such as "007", which toInt()
        // accepts. Of duplicates the first stays, and the stored order is kept.
        const int page = text.toInt(&ok);
        // Only plain decimal pages of the print; an odd entry costs itself, not the list.
        if (!ok || page < 1 || page > kPages || text != QString::number(page) ||
            pages.contains(page))
            continue;
        pages.append(page);
    }
    return pages;
}

// Writes the plain decimal form that readBookmarks() accepts, so valid, distinct pages survive a
// round trip in order.
QStringList QuranLists::bookmarkTexts(const QList<int>& pages) {
    QStringList out;
    for (int p : pages)
        out.append(QString::number(p));
    return out;
}

} // namespace halvio
