#include "app/core/text_parser.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QRegularExpression& TextParser::hashtagMentionRegex() {
    // A user name never holds Arabic punctuation: «@layla،» mentions «layla».
    static const QRegularExpression pattern(u"(#[^\\s#@]+|@[^\\s#@\u060C\u061B\u061F]+)"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QStringList TextParser::matches(const QString& text, QChar sign) {
    QStringList out;
    if (text.isEmpty())
        return out;
    auto it = hashtagMentionRegex().globalMatch(text);
    while (it.hasNext()) {
        const QString m = it.next().captured(0);
        if (m.startsWith(sign))
            out.append(m);
    }
    return out;
}

QStringList TextParser::extractMentions(const QString& text) {
    return matches(text, u'@');
}

QStringList TextParser::extractHashtags(const QString& text) {
    return matches(text, u'#');
}

QString TextParser::getHashtagName(const QString& tag) {
    QString name = tag;
    const qsizetype at = name.indexOf(u'#');
    if (at >= 0)
        name.remove(at, 1);
    return name.trimmed();
}

} // namespace halvio
