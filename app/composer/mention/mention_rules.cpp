/*
 * Holds the text rules behind mentions, free of widgets and requests: where a mention begins, how
 * a user is written and how a query becomes a pattern.
 */
#include "app/composer/mention/mention_rules.h"

using namespace Qt::StringLiterals;

namespace halvio::mention_rules {

namespace {

bool endsMention(QChar c) {
    return c == u' ' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

int findLastAtSymbol(const QString& text, int cursor) {
    if (cursor <= 0 || cursor > text.size())
        return -1;
    // For "hi @al" and cursor 6 this gives 3. In "@a@b" the second "@" follows a letter, so the
    // walk goes on and gives 0.
    for (int i = cursor - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'@') {
            if (i == 0 || endsMention(text.at(i - 1)))
                return i;
        }
        if (endsMention(c))
            return -1;
    }
    return -1;
}

QString handleFor(const MentionUser& user) {
    if (!user.username.isEmpty())
        return user.username;
    if (!user.name.isEmpty())
        return user.name;
    return u"مستخدم"_s;
}

QString containsPattern(const QString& query) {
    QString escaped;
    for (const QChar c : query) {
        // The request reads "*" as its wildcard and has no escape for it.
        if (c == u'*')
            continue;
        // "a_b*" becomes "*a\_b*".
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'*' + escaped + u'*';
}

} // namespace halvio::mention_rules
