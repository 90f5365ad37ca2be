#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace halvio {

// Picks "@" mentions and "#" hashtags out of user text with one shared pattern.
class TextParser {
public:
    // "#" or "@" followed by characters that are neither white space nor "#" nor "@"; a
    // mention also ends at the Arabic comma, semicolon and question mark.
    static const QRegularExpression& hashtagMentionRegex();

    // Matches beginning with "@", sign kept, duplicates kept, in text order.
    static QStringList extractMentions(const QString& text);
    // Matches beginning with "#", sign kept, duplicates kept, in text order.
    static QStringList extractHashtags(const QString& text);
    // The text without its first "#" (wherever it stands), trimmed.
    static QString getHashtagName(const QString& tag);

private:
    static QStringList matches(const QString& text, QChar sign);
};

} // namespace halvio
