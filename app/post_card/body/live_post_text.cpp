/*
 * Parses the plain text of a post line by line for the title and description, and by pattern for
 * the duration and viewer count. The functions are independent and keep no state apart from their
 * compiled patterns.
 */
#include "app/post_card/body/live_post_text.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QString kLiveMark = u"🔴"_s;
} // namespace

// "🔴 Evening talk" gives "Evening talk". The mark is two UTF-16 units long, so its size is used
// rather than 1. Without the space after it, the mark stays in the title.
QString LivePostText::title(const QString& text, const QString& defaultTitle) {
    const QString first = text.split(u'\n').constFirst();
    if (!first.startsWith(kLiveMark))
        return defaultTitle;
    QString line = first;
    const qsizetype at = line.indexOf(kLiveMark + u' ');
    if (at >= 0)
        line.remove(at, kLiveMark.size() + 1);
    return line.trimmed();
}

QString LivePostText::description(const QString& text) {
    QString out;
    bool started = false;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(kLiveMark)) {
            started = true;
            continue;
        }
        // Blank lines and the statistics line are dropped, but reading goes on after them.
        if (!started || line.trimmed().isEmpty() || line.startsWith(u"📊"_s))
            continue;
        // The hashtags close the description; an indented "#" does not.
        if (line.startsWith(u'#'))
            break;
        out += line + u'\n';
    }
    return out.trimmed();
}

QString LivePostText::duration(const QString& text) {
    static const QRegularExpression pattern(u"مدة البث: ([^\\n]+)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : u"00:00"_s;
}

int LivePostText::viewerCount(const QString& text) {
    static const QRegularExpression pattern(u"عدد المشاهدين: ([0-9]+)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int count = match.captured(1).toInt(&ok);
    // A number too large for int fails to convert and counts as 0.
    return ok ? count : 0;
}

} // namespace halvio
