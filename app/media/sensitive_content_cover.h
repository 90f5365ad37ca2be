#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace halvio {

// A dark veil over sensitive media with a warning and a "عرض" button; once revealed it stays
// revealed for the life of the widget.
class SensitiveContentCover : public QWidget {
    Q_OBJECT
public:
    SensitiveContentCover(QWidget* child, const QString& title = {},
                          const QString& description = {}, std::function<void()> onReveal = {},
                          QWidget* parent = nullptr);

    bool isRevealed() const { return m_revealed; }
    QWidget* child() const { return m_child; }
    QString titleText() const;
    QString descriptionText() const;
    QPushButton* revealButton() const { return m_button; }
    void _reveal();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
    QWidget* m_veil;
    QPushButton* m_button;
    QString m_title;
    QString m_description;
    std::function<void()> m_onReveal;
    bool m_revealed = false;
};

} // namespace halvio
