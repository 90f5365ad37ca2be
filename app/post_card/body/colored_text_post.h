#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace halvio {

class RichTextWithHashtagsMentions;

// The large centred text of a coloured-text post on its background, with its own expand flag.
class ColoredTextPost : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCollapseLength = 120;

    ColoredTextPost(const QString& text, const std::optional<QString>& backgroundColor,
                    QWidget* parent = nullptr);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    QColor backgroundColor() const { return m_background; }
    QColor textColor() const { return m_textColor; }
    QColor hashtagColor() const { return m_hashtagColor; }
    RichTextWithHashtagsMentions* textView() const { return m_text; }

    // The reading colours for a background: text, then hashtags and labels.
    static QColor textColorFor(const QColor& background);
    static QColor hashtagColorFor(const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString m_fullText;
    QColor m_background;
    QColor m_textColor;
    QColor m_hashtagColor;
    bool m_isExpanded = false;
    QVBoxLayout* m_layout;
    RichTextWithHashtagsMentions* m_text = nullptr;
    QPushButton* m_collapse = nullptr;
};

} // namespace halvio
