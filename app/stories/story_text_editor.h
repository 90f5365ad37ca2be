#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QSlider;
class QTextEdit;
class QToolButton;

namespace halvio {

// The text card of the add-story sheet with what styles it: the background swatches, the font
// size, weight and family. The text takes the colour that reads on the background.
class StoryTextEditor : public QWidget {
    Q_OBJECT
public:
    explicit StoryTextEditor(QWidget* parent = nullptr);

    // The 40 colours offered for the background and the caption.
    static const QList<QColor>& palette();

    QString text() const;
    void setText(const QString& text);
    void focusText();

    QColor backgroundColor() const { return m_background; }
    double fontSize() const { return m_fontSize; }
    int fontWeight() const { return m_fontWeight; }
    std::optional<QString> fontFamily() const { return m_fontFamily; }
    QColor autoTextColor() const;
    QColor autoHintColor() const;
    QFont textStyle() const;

    void setBackgroundColor(const QColor& colour);
    void stepFontSize(double delta);
    // Restyles the card and the controls from the current choices.
    void refresh();

Q_SIGNALS:
    void styleChanged();

private:
    QColor m_background = QColor::fromRgba(0xFF4267B2);
    double m_fontSize = 18;
    int m_fontWeight = 600;
    std::optional<QString> m_fontFamily;

    QWidget* m_card = nullptr;
    QTextEdit* m_field = nullptr;
    QList<QToolButton*> m_swatches;
    QSlider* m_sizeSlider = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QComboBox* m_weights = nullptr;
    QComboBox* m_families = nullptr;
};

} // namespace halvio
