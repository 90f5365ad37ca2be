#pragma once

#include "app/composer/composer_draft.h"
#include "app/composer/composer_post.h"
#include "app/composer/mention/mention_search_api.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QStackedWidget;
class QTextDocument;

namespace halvio {

class Box;
class ColorPaletteRows;

// The composer's text: one document, shown in the plain field or, on a chosen background, in
// the centred field of the background box, with the palette of backgrounds under it. The
// document is the main draft's text, written to the draft on every change: nothing typed is
// lost.
class ComposerTextSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The box of the draft and the signed-in user's id, its key.
        Box* box = nullptr;
        QString userId;
        // Who the plain field suggests for a mention.
        MentionSearchApi::Search mentionSearch;
    };

    explicit ComposerTextSection(Options options, QWidget* parent = nullptr);
    ~ComposerTextSection() override;

    QTextDocument* _textController() const { return m_text; }
    QString text() const;
    void setText(const QString& text);
    // The field shown now: the plain one, or the one in the background box.
    QPlainTextEdit* activeTextField() const;
    // Writes `text` at the start of the shown field's selection (the end when it has none)
    // and puts the cursor after it; selected text stays.
    void insertAtCursor(const QString& text);

    // The draft of the text: "save" keeps the background colour with it.
    const ComposerDraft& draft() const { return m_draft; }
    void saveDraft();
    void discardDraft();

    void _applySolidBackground(const QColor& color);
    void _applyGradientBackground(const QList<QColor>& colors);
    void _clearColorSelection();
    void _togglePalette();
    void setFontFamily(const QString& family);
    void setFontWeight(int weight);

    const std::optional<QString>& _bgColorHex() const { return m_bgColorHex; }
    const std::optional<QColor>& _selectedColor() const { return m_selectedColor; }
    const std::optional<QList<QColor>>& _selectedGradient() const { return m_selectedGradient; }
    bool _showColorPalette() const { return m_showColorPalette; }
    const QString& _fontFamily() const { return m_fontFamily; }
    int _fontWeight() const { return m_fontWeight; }
    static QColor _chooseTextColor(const QColor& background);

    // The text (trimmed) and the background of a publish.
    void fillPost(ComposerPost& post) const;

private:
    void buildFields();
    void refreshText();
    void refreshPalette();

    ComposerDraft m_draft;
    MentionSearchApi::Search m_mentionSearch;
    QTextDocument* m_text;
    std::optional<QString> m_bgColorHex;
    std::optional<QColor> m_selectedColor;
    std::optional<QList<QColor>> m_selectedGradient;
    bool m_showColorPalette = false;
    QString m_fontFamily;
    int m_fontWeight = 600;

    QStackedWidget* m_textStack = nullptr;
    QPlainTextEdit* m_plainField = nullptr;
    QWidget* m_backgroundBox = nullptr;
    QPlainTextEdit* m_backgroundField = nullptr;
    ColorPaletteRows* m_palette = nullptr;
};

} // namespace halvio
