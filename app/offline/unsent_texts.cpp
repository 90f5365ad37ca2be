/*
 * Stores unconfirmed texts with the ids of their inserts, as one JSON object whose keys join user
 * and place. A send gets its id from rowIdFor(), which keeps text and id together; follow()
 * replaces or removes the entry as the composer changes, and forget() removes it. Each write reads
 * the whole object, changes one key and puts it back, which preserves the other entries.
 */
#include "app/offline/unsent_texts.h"

#include "platform/store/box.h"

#include <QJsonObject>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kKey = u"unsent_texts"_s;
Box* g_testBox = nullptr;

Box& box() {
    return g_testBox ? *g_testBox : Box::open(u"cache"_s);
}

QString slot(const QString& userId, const QString& place) {
    return userId + u'|' + place;
}

} // namespace

void UnsentTexts::setBoxForTesting(Box* testBox) {
    g_testBox = testBox;
}

std::optional<UnsentTexts::Entry> UnsentTexts::read(const QString& userId, const QString& place) {
    if (userId.isEmpty())
        return std::nullopt;
    // A missing key or entry turns into an empty object, so it ends as a blank text and is refused
    // below.
    const QJsonObject kept = box().get(kKey).toObject().value(slot(userId, place)).toObject();
    const QString text = kept.value(u"text"_s).toString();
    const QString rowId = kept.value(u"rowId"_s).toString();
    if (text.trimmed().isEmpty() || QUuid::fromString(rowId).isNull())
        return std::nullopt;
    return Entry{text, rowId};
}

void UnsentTexts::keep(const QString& userId, const QString& place, const Entry& entry) {
    if (userId.isEmpty())
        return;
    QJsonObject all = box().get(kKey).toObject();
    all.insert(slot(userId, place),
               QJsonObject{{u"text"_s, entry.text}, {u"rowId"_s, entry.rowId}});
    box().put(kKey, all);
}

void UnsentTexts::forget(const QString& userId, const QString& place, const QString& rowId) {
    QJsonObject all = box().get(kKey).toObject();
    const QString key = slot(userId, place);
    if (!all.contains(key))
        return;
    // The confirmation of an earlier send must not remove a newer text kept here under another id.
    if (!rowId.isEmpty() && all.value(key).toObject().value(u"rowId"_s).toString() != rowId)
        return;
    all.remove(key);
    box().put(kKey, all);
}

bool UnsentTexts::follow(const QString& userId, const QString& place, const QString& text) {
    const std::optional<Entry> kept = read(userId, place);
    const QString now = text.trimmed();
    // With nothing kept, typing stores nothing. Kept "hi" against a composer holding "hi " is no
    // change, as the latter is trimmed.
    if (!kept || kept->text == now)
        return false;
    if (now.isEmpty())
        forget(userId, place);
    else
        keep(userId, place, {now, QUuid::createUuid().toString(QUuid::WithoutBraces)});
    return true;
}

QString UnsentTexts::rowIdFor(const QString& userId, const QString& place, const QString& text) {
    const std::optional<Entry> kept = read(userId, place);
    if (kept && kept->text == text)
        return kept->rowId;
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stored before the id is returned, so a later try of the same text finds it. With an empty
    // userId nothing is stored and each call gives a new id.
    keep(userId, place, {text, fresh});
    return fresh;
}

} // namespace halvio
