/*
 * Edits one text document through two fields and keeps the draft in step with it. Both fields show
 * the same QTextDocument, so switching between them copies no text; a solid background picks the
 * field in the coloured box, while a gradient or no background picks the plain one. Changes of
 * background or font are stored in members first and then drawn by refreshText, with
 * refreshPalette following for backgrounds. Edits reach the draft through contentsChanged, and
 * fillPost reads the same members for publishing.
 */
#include "app/composer/composer_text_section.h"

#include "app/composer/color_palette_rows.h"
#include "app/composer/composer_rules.h"
#include "app/composer/mention/simple_mention_text_field.h"
#include "platform/ui/kept_text_layouts.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QPlainTextEdit* composerField(QTextDocument* document, const QString& objectName) {
    auto* field = new QPlainTextEdit;
    field->setObjectName(objectName);
    field->setDocument(document);
    field->setPlaceholderText(u"ما الذي تريد مشاركته؟"_s);
    field->setFrameShape(QFrame::NoFrame);
    return field;
}

} // namespace

// The order matters: the document needs its QPlainTextDocumentLayout before a QPlainTextEdit
// accepts it, the stored text goes in before contentsChanged is connected so that restoring it is
// not taken for an edit, and the fields must exist before the two refresh calls use them.
// options.box is dereferenced at once and must not be null.
ComposerTextSection::ComposerTextSection(Options options, QWidget* parent)
    : QWidget(parent)
    , m_draft(*options.box, options.userId)
    , m_mentionSearch(std::move(options.mentionSearch))
    , m_text(new QTextDocument(this)) {
    m_text->setDocumentLayout(new QPlainTextDocumentLayout(m_text));
    KeptTextLayouts::keep(m_text);
    m_text->setPlainText(m_draft.text());
    connect(m_text, &QTextDocument::contentsChanged, this,
            [this] { m_draft.setText(m_text->toPlainText()); });
    buildFields();
    refreshText();
    refreshPalette();
}

// m_draft is destroyed before the QWidget base deletes the child document, so a contentsChanged
// sent then would reach the lambda after its draft is gone.
ComposerTextSection::~ComposerTextSection() {
    // The document empties itself as it goes; that is not an edit of the draft.
    disconnect(m_text, nullptr, this, nullptr);
}

void ComposerTextSection::buildFields() {
    // The sheet's own spacing: the section stands in its column as the two rows did.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_textStack = new QStackedWidget;
    m_plainField =
        new SimpleMentionTextField(m_text, u"ما الذي تريد مشاركته؟"_s, 4, {}, m_mentionSearch);
    m_plainField->setObjectName(u"composerTextField"_s);
    // About four lines before it scrolls.
    m_plainField->setFixedHeight(m_plainField->fontMetrics().lineSpacing() * 4 + 16);
    // Page 0 is the plain field and page 1 the background box; refreshText switches by these
    // numbers, so the order of the addWidget calls is fixed.
    m_textStack->addWidget(m_plainField);

    m_backgroundBox = new QWidget;
    m_backgroundBox->setObjectName(u"composerBackgroundBox"_s);
    m_backgroundBox->setAttribute(Qt::WA_StyledBackground);
    // refreshText gives the stack 200 pixels for this box, which lies within these limits; less
    // the 16 pixel margins above and below, the field gets 168.
    m_backgroundBox->setMinimumHeight(160);
    m_backgroundBox->setMaximumHeight(400);
    auto* boxLayout = new QVBoxLayout(m_backgroundBox);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    m_backgroundField = composerField(m_text, u"composerBackgroundField"_s);
    m_backgroundField->setAttribute(Qt::WA_TranslucentBackground);
    boxLayout->addWidget(m_backgroundField);
    m_textStack->addWidget(m_backgroundBox);
    layout->addWidget(m_textStack);

    m_palette = new ColorPaletteRows;
    connect(m_palette, &ColorPaletteRows::solidChosen, this,
            &ComposerTextSection::_applySolidBackground);
    connect(m_palette, &ColorPaletteRows::gradientChosen, this,
            &ComposerTextSection::_applyGradientBackground);
    layout->addWidget(m_palette);
}

QString ComposerTextSection::text() const {
    return m_text->toPlainText();
}

void ComposerTextSection::setText(const QString& text) {
    m_text->setPlainText(text);
}

QPlainTextEdit* ComposerTextSection::activeTextField() const {
    return m_selectedColor ? m_backgroundField : m_plainField;
}

void ComposerTextSection::insertAtCursor(const QString& text) {
    QPlainTextEdit* field = activeTextField();
    QTextCursor cursor = field ? field->textCursor() : QTextCursor(m_text);
    int at = cursor.selectionStart();
    // characterCount includes the closing paragraph separator, so the last position is one less:
    // for "abc" it is 4 - 1 = 3.
    if (!field || at < 0 || at > m_text->characterCount() - 1)
        at = m_text->characterCount() - 1;
    // A separate cursor without a selection makes the insert add and not replace. With "el"
    // selected in "hello", inserting "X" at 1 gives "hXello", and the field's cursor lands at 2
    // with its selection dropped.
    QTextCursor edit(m_text);
    edit.setPosition(at);
    edit.insertText(text);
    if (field) {
        QTextCursor after(m_text);
        after.setPosition(at + int(text.size()));
        field->setTextCursor(after);
    }
}

void ComposerTextSection::saveDraft() {
    m_draft.save(text(), m_bgColorHex);
}

void ComposerTextSection::discardDraft() {
    m_draft.discard();
}

QColor ComposerTextSection::_chooseTextColor(const QColor& background) {
    return ComposerRules::chooseTextColor(background);
}

// Only the post gets the trimmed text; the document keeps its outer spaces. The background methods
// leave at most one of colour and gradient set, and an empty one overwrites what the post held.
void ComposerTextSection::fillPost(ComposerPost& post) const {
    post.text = text().trimmed();
    post.bgColorHex = m_bgColorHex;
    post.gradient = m_selectedGradient;
}

// --- backgrounds -------------------------------------------------------------------------

void ComposerTextSection::_applySolidBackground(const QColor& color) {
    m_selectedColor = color;
    m_bgColorHex = ComposerRules::colorHex(color);
    m_selectedGradient.reset();
    refreshText();
    refreshPalette();
}

void ComposerTextSection::_applyGradientBackground(const QList<QColor>& colors) {
    m_selectedGradient = colors;
    m_selectedColor.reset();
    m_bgColorHex.reset();
    refreshText();
    refreshPalette();
}

void ComposerTextSection::_clearColorSelection() {
    m_selectedColor.reset();
    m_selectedGradient.reset();
    m_bgColorHex.reset();
    m_showColorPalette = false;
    refreshText();
    refreshPalette();
}

// Closing the palette also drops the background. Opening it with nothing chosen applies the first
// solid colour, so solidColors must not be empty; a background that was already set is kept.
void ComposerTextSection::_togglePalette() {
    m_showColorPalette = !m_showColorPalette;
    if (!m_showColorPalette) {
        _clearColorSelection();
        return;
    }
    if (!m_selectedColor && !m_selectedGradient)
        _applySolidBackground(ComposerRules::solidColors().first());
    refreshPalette();
}

void ComposerTextSection::setFontFamily(const QString& family) {
    m_fontFamily = family;
    refreshText();
}

void ComposerTextSection::setFontWeight(int weight) {
    m_fontWeight = weight;
    refreshText();
}

void ComposerTextSection::refreshText() {
    const bool box = m_selectedColor.has_value();
    // The field on show is read before the page changes, because each field has its own cursor
    // over the shared document and the position must be carried across.
    QPlainTextEdit* before = static_cast<QPlainTextEdit*>(
        m_textStack->currentWidget() == m_plainField ? m_plainField : m_backgroundField);
    const int cursor = before->textCursor().position();
    m_textStack->setCurrentIndex(box ? 1 : 0);
    m_textStack->setFixedHeight(box ? 200 : m_plainField->height());
    if (box) {
        const QColor textColor = ComposerRules::chooseTextColor(*m_selectedColor);
        m_backgroundBox->setStyleSheet(
            u"#composerBackgroundBox{background:%1;border-radius:12px;}"_s.arg(
                m_selectedColor->name()));
        QFont font = m_backgroundField->font();
        if (!m_fontFamily.isEmpty())
            font.setFamily(ComposerRules::installedFamily(m_fontFamily));
        else
            font.setFamily(this->font().family());
        font.setPixelSize(20);
        font.setWeight(QFont::Weight(m_fontWeight));
        m_backgroundField->setFont(font);
        QPalette pal = m_backgroundField->palette();
        pal.setColor(QPalette::Text, textColor);
        pal.setColor(QPalette::PlaceholderText, textColor);
        pal.setColor(QPalette::Base, Qt::transparent);
        m_backgroundField->setPalette(pal);
        m_backgroundField->setStyleSheet(u"QPlainTextEdit{background:transparent;color:%1;}"_s.arg(
            textColor.name(QColor::HexArgb)));
        // Alignment belongs to the document that both fields share, so each branch has to set it;
        // the box's centring would otherwise stay in force for the plain field.
        QTextOption option = m_text->defaultTextOption();
        option.setAlignment(Qt::AlignCenter);
        m_text->setDefaultTextOption(option);
    } else {
        QTextOption option = m_text->defaultTextOption();
        option.setAlignment(Qt::AlignLeading);
        m_text->setDefaultTextOption(option);
    }
    QPlainTextEdit* after = activeTextField();
    if (after != before) {
        QTextCursor c = after->textCursor();
        c.setPosition(qMin(cursor, m_text->characterCount() - 1));
        after->setTextCursor(c);
    }
}

void ComposerTextSection::refreshPalette() {
    m_palette->setVisible(m_showColorPalette);
    m_palette->setSelection(m_selectedColor, m_selectedGradient);
}

} // namespace halvio
