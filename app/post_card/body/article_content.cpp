/*
 * Converts between article blocks and the JSON text stored as a post's content. Writing assembles
 * the objects by hand and leaves only string escaping to Qt; reading uses Qt's parser and
 * separates "not an article" (no value) from an article without blocks (an empty list).
 */
#include "app/post_card/body/article_content.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A JSON string literal: Qt's writer escapes it, the key order stays ours.
QString articleJsonString(const QString& value) {
    // QJsonObject would sort its keys and put "path" before "type", so only the value goes through
    // Qt, wrapped in an array: a"b becomes ["a\"b"], and cutting the first and last byte leaves
    // the quoted literal.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString ArticleContent::toJson(const QList<ArticleBlock>& blocks) {
    QStringList objects;
    objects.reserve(blocks.size());
    for (const ArticleBlock& block : blocks) {
        if (block.type == ArticleBlockType::Text)
            objects.append(u"{\"type\":\"text\",\"text\":"_s +
                           articleJsonString(block.text.value_or(QString())) + u'}');
        else
            objects.append(u"{\"type\":\"image\",\"path\":"_s +
                           articleJsonString(block.path.value_or(QString())) + u'}');
    }
    return u"{\"article\":["_s + objects.join(u',') + u"]}"_s;
}

std::optional<QList<ArticleBlock>> ArticleContent::parse(const QString& content) {
    const QString trimmed = content.trimmed();
    // Spares ordinary posts a JSON parse.
    if (!trimmed.startsWith(u'{'))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue article = document.object().value(u"article"_s);
    if (!article.isArray())
        return std::nullopt;
    QList<ArticleBlock> blocks;
    for (const QJsonValue& entry : article.toArray()) {
        // An entry that is not an object becomes an empty one, so its type matches neither branch.
        const QJsonObject object = entry.toObject();
        const QString type = object.value(u"type"_s).toString();
        if (type == u"text"_s)
            blocks.append({ArticleBlockType::Text, object.value(u"text"_s).toString(), {}});
        else if (type == u"image"_s)
            blocks.append({ArticleBlockType::Image, {}, object.value(u"path"_s).toString()});
    }
    return blocks;
}

} // namespace halvio
