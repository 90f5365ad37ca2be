#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace halvio {

class Post;

// The author's custom text of a post (column custom_text), shown in place of its plain body in
// a rounded block of its own colours.
class CustomTextBlock : public QFrame {
    Q_OBJECT
public:
    struct Content {
        QString text;
        int size = 18;
        Qt::Alignment align = Qt::AlignHCenter;
        bool operator==(const Content&) const = default;
    };

    // A JSON object gives "text" (the whole stored value when missing), "size" ("small" 14,
    // "large" 22, else 18) and "align" ("right" trailing, "left" leading, else centred); any
    // other text is shown whole, 18, centred.
    static Content parse(const QString& stored);
    // Whether `post` carries a custom text that is not blank.
    static bool applies(const Post& post);

    explicit CustomTextBlock(const Post& post, QWidget* parent = nullptr);

    Content content() const { return m_content; }
    QColor background() const { return m_background; }
    QColor textColor() const { return m_textColor; }
    QLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content m_content;
    QColor m_background;
    QColor m_textColor;
    QLabel* m_label;
};

} // namespace halvio
