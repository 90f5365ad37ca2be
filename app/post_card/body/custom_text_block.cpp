/*
 * Draws a post's custom text in a rounded block with colours of its own. The constructor runs the
 * stored value through parse, which yields text, size and alignment from either JSON or plain
 * text, then picks the colours and styles a single label. paintEvent draws the rounded background,
 * and its insets must match the outer part of the layout margins.
 */
#include "app/post_card/body/custom_text_block.h"

#include "app/post_card/body/post_colors.h"
#include "app/posts/post.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvio {

CustomTextBlock::Content CustomTextBlock::parse(const QString& stored) {
    // Starts from the plain-text reading, so each early return below already gives a complete
    // result.
    Content content{stored, 18, Qt::AlignHCenter};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return content;
    const QJsonObject object = doc.object();
    // Without this key the text remains the stored JSON itself. A value that is not a string is
    // turned into text: true becomes "true", a list its compact JSON, and null the word "null".
    if (object.contains(u"text")) {
        const QJsonValue text = object.value(u"text");
        content.text =
            text.isString()   ? text.toString()
            : text.isDouble() ? QString::number(text.toDouble())
            : text.isBool()   ? QString::fromLatin1(text.toBool() ? "true" : "false")
            : text.isObject()
                ? QString::fromUtf8(QJsonDocument(text.toObject()).toJson(QJsonDocument::Compact))
            : text.isArray()
                ? QString::fromUtf8(QJsonDocument(text.toArray()).toJson(QJsonDocument::Compact))
                : QStringLiteral("null");
    }
    // A missing or non-string size reads as an empty string and so falls to 18; align falls to
    // centred in the same way.
    const QString size = object.value(u"size").toString();
    content.size = size == u"small" ? 14 : size == u"large" ? 22 : 18;
    const QString align = object.value(u"align").toString();
    // Leading and trailing follow the reading direction, as AlignAbsolute is not set.
    content.align = align == u"right"  ? Qt::AlignTrailing
                    : align == u"left" ? Qt::AlignLeading
                                       : Qt::AlignHCenter;
    return content;
}

bool CustomTextBlock::applies(const Post& post) {
    return post.customText && !post.customText->trimmed().isEmpty();
}

// Does not call applies itself: a post without custom text gives an empty label.
CustomTextBlock::CustomTextBlock(const Post& post, QWidget* parent)
    : QFrame(parent)
    , m_content(parse(post.customText.value_or(QString())))
    , m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("customTextBlock"));
    // The first non-empty colour wins: the custom background, then bgColor, then white.
    const QString background = post.customBackgroundColor && !post.customBackgroundColor->isEmpty()
                                   ? *post.customBackgroundColor
                               : post.bgColor && !post.bgColor->isEmpty()
                                   ? *post.bgColor
                                   : QStringLiteral("#FFFFFF");
    m_background = PostColors::parseHexColor(background, Qt::white);
    m_textColor = PostColors::parseHexColor(
        post.customTextColor.value_or(QStringLiteral("#000000")), Qt::black);
    auto* layout = new QVBoxLayout(this);
    // 12 px side and 8 px vertical margins outside the block, 16 px inside.
    layout->setContentsMargins(12 + 16, 8 + 16, 12 + 16, 8 + 16);
    m_label->setObjectName(QStringLiteral("customText"));
    m_label->setWordWrap(true);
    // Stored text is shown literally, even if it looks like HTML.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(m_content.text);
    m_label->setAlignment(m_content.align | Qt::AlignVCenter);
    // A sheet, not a palette: the application's sheet would repaint a palette colour.
    m_label->setStyleSheet(QStringLiteral("QLabel { color:%1; font-size:%2px; font-weight:600; "
                                          "background:transparent; }")
                               .arg(m_textColor.name(QColor::HexRgb))
                               .arg(m_content.size));
    layout->addWidget(m_label);
}

void CustomTextBlock::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Insets of 12 and 8 px leave the outer margin unpainted; changing them means changing the
    // layout margins too.
    path.addRoundedRect(QRectF(rect()).adjusted(12, 8, -12, -8), 12, 12);
    painter.fillPath(path, m_background);
    QFrame::paintEvent(event);
}

} // namespace halvio
