/*
 * Derives the shown name, initials and gender from a profile row or plain text, without any shared
 * state. gender() asks genderFromText() first and turns to genderFromName() only when the stored
 * text yields nothing.
 */
#include "app/profiles/identity/identity_rules.h"

#include <QStringList>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace halvio::IdentityRules {

namespace {

// Cutting at a grapheme boundary keeps surrogate pairs and combining marks whole, so an emoji or
// accented letter is not split. Empty text has no next boundary and gives an empty result.
QString firstGrapheme(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? text.left(next) : text.left(1);
}

} // namespace

QString displayName(const QJsonObject& row) {
    QString name = row.value(u"full_name"_s).toString().trimmed();
    if (name.isEmpty())
        name = row.value(u"name"_s).toString().trimmed();
    if (name.isEmpty())
        name = row.value(u"username"_s).toString();
    return name;
}

QString initials(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Split at single spaces: two spaces in a row leave an empty second piece.
    const QStringList pieces = trimmed.split(u' ');
    // An empty piece still uses up one of the two places: "ali  hassan" with two spaces gives "A",
    // with one space "AH".
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i) {
        if (!pieces[i].isEmpty())
            out += firstGrapheme(pieces[i]);
    }
    return out.toUpper();
}

QString genderFromText(const QString& gender) {
    const QString g = gender.trimmed().toLower();
    if (g.isEmpty())
        return {};
    QString out;
    // The order of the two tests matters: "female" contains "male", so the first sets male and the
    // second must run afterwards to replace it.
    if (g.startsWith(u'm') || g.contains(u"male"_s) || g.contains(u"ذكر"_s))
        out = u"male"_s;
    if (g.startsWith(u'f') || g.contains(u"female"_s) || g.contains(u"أنثى"_s) ||
        g.contains(u"انثى"_s))
        out = u"female"_s;
    return out;
}

QString genderFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n.isEmpty())
        return {};
    // Only the ending decides: "sara" gives female, "hadi" in Latin letters matches neither list
    // and gives "".
    for (const QString& end : {u"ة"_s, u"ه"_s, u"a"_s, u"ah"_s, u"aa"_s}) {
        if (n.endsWith(end))
            return u"female"_s;
    }
    for (const QString& end : {u"ي"_s, u"y"_s, u"o"_s, u"n"_s}) {
        if (n.endsWith(end))
            return u"male"_s;
    }
    return {};
}

QString gender(const QString& storedGender, const QString& name) {
    const QString stored = genderFromText(storedGender);
    return stored.isEmpty() ? genderFromName(name) : stored;
}

} // namespace halvio::IdentityRules
