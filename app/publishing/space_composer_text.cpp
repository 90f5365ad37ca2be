/*
 * Edits one text through two stacked fields, a plain one and a bold one on a coloured block. Both
 * fields show the same QTextDocument, so switching between them moves no text. A picked colour is
 * first only pending and becomes the background when it is applied. The handlers change the colour
 * members and then call refresh(), which picks the visible page, recolours the fields and the
 * palette and emits changed(). The backend's palette arrives later through a coroutine and
 * replaces the default one if it holds a usable colour.
 */
#include "app/publishing/space_composer_text.h"

#include "app/composer/composer_rules.h"
#include "app/publishing/inline_color_palette.h"
#include "app/publishing/publishing_api.h"
#include "app/publishing/publishing_rules.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

void setFieldColors(QPlainTextEdit* field, const QColor& text, const QColor& hint) {
    QPalette p = field->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, hint);
    field->setPalette(p);
}

// Scales the alpha the colour already has instead of replacing it, so a translucent colour stays
// translucent.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

SpaceComposerText::SpaceComposerText(QTextDocument* text, PublishingApi* publishing,
                                     QWidget* parent)
    : QStackedWidget(parent)
    , m_text(text)
    , m_publishing(publishing)
    , m_paletteColors(PublishingRules::dedupePalette(PublishingRules::defaultPalette())) {
    m_plainField = new QPlainTextEdit;
    m_plainField->setObjectName(u"composerTextField"_s);
    // The field does not take ownership, so the document has to outlive both fields.
    // QPlainTextEdit also requires it to have a QPlainTextDocumentLayout.
    m_plainField->setDocument(m_text);
    m_plainField->setPlaceholderText(u"ما الذي تريد مشاركته؟"_s);
    m_plainField->setFrameShape(QFrame::NoFrame);
    QFont pf = m_plainField->font();
    pf.setPixelSize(18);
    m_plainField->setFont(pf);
    // Room for three lines, measured after the font is set because the line spacing depends on it.
    m_plainField->setMinimumHeight(m_plainField->fontMetrics().lineSpacing() * 3 + 16);
    addWidget(m_plainField);

    m_colorBlock = new QWidget;
    m_colorBlock->setObjectName(u"colorBlock"_s);
    m_colorBlock->setAttribute(Qt::WA_StyledBackground);
    m_colorBlock->setMinimumHeight(160);
    m_colorBlock->setMaximumHeight(420);
    auto* blockLayout = new QVBoxLayout(m_colorBlock);
    blockLayout->setContentsMargins(16, 16, 16, 16);
    m_colorField = new QPlainTextEdit;
    m_colorField->setObjectName(u"colorBlockField"_s);
    m_colorField->setDocument(m_text);
    m_colorField->setPlaceholderText(u"ما الذي تريد مشاركته؟"_s);
    m_colorField->setFrameShape(QFrame::NoFrame);
    m_colorField->setAttribute(Qt::WA_TranslucentBackground);
    // Without this the viewport would fill itself and hide the block's colour behind the text.
    m_colorField->viewport()->setAutoFillBackground(false);
    QFont cf = m_colorField->font();
    cf.setPixelSize(20);
    cf.setBold(true);
    m_colorField->setFont(cf);
    blockLayout->addWidget(m_colorField);
    // The button is not in the layout: it floats in the corner, above the field because it is
    // created later.
    auto* clearColor = new QToolButton(m_colorBlock);
    clearColor->setObjectName(u"colorBlockClear"_s);
    clearColor->setFixedSize(36, 36);
    clearColor->setIcon(Icons::icon(u"close"_s, Qt::white, 20));
    clearColor->setStyleSheet(u"QToolButton{background:%1;border-radius:18px;}"_s.arg(
        QColor::fromRgba(0x3C000000).name(QColor::HexArgb)));
    clearColor->move(8, 8);
    connect(clearColor, &QToolButton::clicked, this, &SpaceComposerText::clearBackground);
    addWidget(m_colorBlock);
    // A restored draft is continued at its end.
    for (QPlainTextEdit* f : {m_plainField, m_colorField}) {
        // The fields share the text but not the cursor, so each needs its own moved.
        QTextCursor end(m_text);
        end.movePosition(QTextCursor::End);
        f->setTextCursor(end);
    }
    m_palette = new InlineColorPalette;
    m_palette->setColors(m_paletteColors);
    m_palette->hide();
    connect(m_palette, &InlineColorPalette::colorPicked, this, &SpaceComposerText::selectColor);
    // Drops the pending and the applied colour at once and leaves the palette open.
    connect(m_palette, &InlineColorPalette::clearPicked, this, [this] {
        m_pendingColor.reset();
        m_backgroundColor.reset();
        m_backgroundColorHex.reset();
        refresh();
    });
    // Gives up only the pending colour; a background applied earlier stays.
    connect(m_palette, &InlineColorPalette::cancelled, this, [this] {
        m_pendingColor.reset();
        m_showColorPalette = false;
        refresh();
    });
    connect(m_palette, &InlineColorPalette::applied, this, &SpaceComposerText::applyPendingColor);
}

// Tests the same member as refresh() does for the visible page, so text is inserted where the user
// is typing.
QPlainTextEdit* SpaceComposerText::activeField() const {
    return m_backgroundColor ? m_colorField : m_plainField;
}

// Inserts the text as it is, at the start of any selection and without replacing the selected
// text, then puts the caret behind it.
void SpaceComposerText::insertRaw(const QString& text) {
    QTextDocument* document = m_text;
    QPlainTextEdit* field = activeField();
    int at = field->textCursor().selectionStart();
    // characterCount() includes the closing paragraph mark, so the last valid position is one
    // less.
    const int length = document->characterCount() - 1;
    if (at < 0 || at > length)
        at = length;
    QTextCursor edit(document);
    edit.setPosition(at);
    edit.insertText(text);
    QTextCursor after(document);
    after.setPosition(at + int(text.size()));
    field->setTextCursor(after);
}

// Like insertRaw(), but separates the text from the word before it. With the caret at 5 after
// "hello", "#qt" goes in as " #qt" and the caret lands at 9, which is why the length of `piece` is
// used and not that of `inserted`.
void SpaceComposerText::insertAtCursor(const QString& inserted) {
    QPlainTextEdit* field = activeField();
    QTextCursor cursor = field->textCursor();
    int at = cursor.selectionStart();
    const int length = m_text->characterCount() - 1;
    if (at < 0 || at > length)
        at = length;
    const QString all = m_text->toPlainText();
    const QString piece = PublishingRules::insertionText(all.left(at), inserted);
    QTextCursor edit(m_text);
    edit.setPosition(at);
    edit.insertText(piece);
    QTextCursor after(m_text);
    after.setPosition(at + int(piece.size()));
    field->setTextCursor(after);
}

void SpaceComposerText::refresh() {
    const bool dark = ThemeData::of(this).isDark();
    setCurrentWidget(m_backgroundColor ? m_colorBlock : static_cast<QWidget*>(m_plainField));
    if (m_backgroundColor) {
        m_colorBlock->setStyleSheet(u"#colorBlock{background:%1;border-radius:8px;}"_s.arg(
            m_backgroundColor->name(QColor::HexArgb)));
        const QColor contrast = ComposerRules::chooseTextColor(*m_backgroundColor);
        setFieldColors(m_colorField, contrast, withAlpha(contrast, 0.85));
    }
    // A pending colour takes precedence over the theme, so the plain field's text is chosen to
    // contrast with it before it is applied.
    if (m_pendingColor) {
        const QColor contrast = ComposerRules::chooseTextColor(*m_pendingColor);
        setFieldColors(m_plainField, contrast, withAlpha(contrast, 0.75));
    } else if (dark) {
        setFieldColors(m_plainField, Qt::white, QColor::fromRgba(0xB3FFFFFF));
    } else {
        setFieldColors(m_plainField, QColor::fromRgba(0xDE000000), QColor(0x9E, 0x9E, 0x9E));
    }
    m_palette->setVisible(m_showColorPalette);
    m_palette->setColors(m_paletteColors);
    m_palette->setPending(m_pendingColor);
    // Emitted on every refresh, even if nothing differs. A directly connected slot that calls back
    // into a method ending in refresh() would recurse.
    Q_EMIT changed();
}

QCoro::Task<> SpaceComposerText::_loadPalette() {
    QPointer self{this};
    PublishingApi* api = m_publishing;
    if (!api)
        co_return;
    const QList<ColorPaletteRow> rows = co_await api->getColorPalettes();
    // The widget may be destroyed while the request runs, so no member is touched before this
    // check.
    if (!self)
        co_return;
    QStringList hexes;
    for (const ColorPaletteRow& r : rows)
        hexes.append(r.hex);
    const QList<QColor> colors = PublishingRules::paletteFromHexes(hexes);
    // An empty or unreadable answer keeps the current colours, and paletteLoaded() is still
    // emitted.
    if (!colors.isEmpty()) {
        m_paletteColors = colors;
        refresh();
    }
    Q_EMIT paletteLoaded();
}

// Closing the palette this way keeps the pending colour, unlike its cancel signal.
void SpaceComposerText::togglePalette() {
    m_showColorPalette = !m_showColorPalette;
    refresh();
}

void SpaceComposerText::selectColor(const QColor& color) {
    m_pendingColor = color;
    refresh();
}

// The colour and its hex text are set or cleared together, so they always agree on whether there
// is a background. Applying with nothing pending removes it. colorApplied() comes after refresh(),
// when the matching field is already in front.
void SpaceComposerText::applyPendingColor() {
    if (m_pendingColor) {
        m_backgroundColor = *m_pendingColor;
        m_backgroundColorHex = PublishingRules::colorHex(*m_pendingColor);
    } else {
        m_backgroundColor.reset();
        m_backgroundColorHex.reset();
    }
    refresh();
    Q_EMIT colorApplied();
}

// The text survives, since the plain field shows the same document.
void SpaceComposerText::clearBackground() {
    m_backgroundColor.reset();
    m_backgroundColorHex.reset();
    refresh();
}

} // namespace halvio
