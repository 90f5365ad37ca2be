#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QStackedWidget>
#include <QString>

#include <optional>

class QPlainTextEdit;
class QTextDocument;

namespace halvio {

class InlineColorPalette;
class PublishingApi;

// The main composer's text: one document in two fields, a plain one and one on the chosen
// background colour, and the inline palette that picks the colour (a pending choice tints the
// plain field until it is applied). The sheet places the palette under its previews.
class SpaceComposerText : public QStackedWidget {
    Q_OBJECT
public:
    // `text` is the sheet's document; `publishing` gives the backend's palette (null: the
    // default one only).
    SpaceComposerText(QTextDocument* text, PublishingApi* publishing, QWidget* parent = nullptr);

    InlineColorPalette* palette() const { return m_palette; }
    QPlainTextEdit* activeField() const;
    // `text` written at the start of the field's selection, the cursor after it.
    void insertRaw(const QString& text);
    // `text` at the cursor, spaced from what stands before it.
    void insertAtCursor(const QString& text);

    QCoro::Task<> _loadPalette();
    void togglePalette();
    void selectColor(const QColor& color);
    void applyPendingColor();
    void clearBackground();

    const std::optional<QString>& backgroundHex() const { return m_backgroundColorHex; }
    const std::optional<QColor>& pendingColor() const { return m_pendingColor; }
    bool paletteShown() const { return m_showColorPalette; }
    const QList<QColor>& paletteColors() const { return m_paletteColors; }

    // Shows the state: the field in use, its colours and the palette.
    void refresh();

Q_SIGNALS:
    void changed();
    // The pending colour became the background.
    void colorApplied();
    void paletteLoaded();

private:
    QTextDocument* m_text;
    PublishingApi* m_publishing;
    std::optional<QString> m_backgroundColorHex;
    std::optional<QColor> m_backgroundColor;
    std::optional<QColor> m_pendingColor;
    bool m_showColorPalette = false;
    QList<QColor> m_paletteColors;

    QPlainTextEdit* m_plainField;
    QWidget* m_colorBlock;
    QPlainTextEdit* m_colorField;
    InlineColorPalette* m_palette;
};

} // namespace halvio
