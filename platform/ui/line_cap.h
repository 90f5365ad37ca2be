#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace halvio {

// Shows a wrapped label's text in at most `lines` lines, the last one ending in an ellipsis
// when the text goes on, and keeps the label that tall: measured again whenever its width, font
// or style changes, so a text size saved after the label was built reaches it too. The text is
// the label's at the time of `apply`.
class LineCap : public QObject {
    Q_OBJECT
public:
    static void apply(QLabel* label, int lines);

    // `text` as `label` shows it in at most `lines` lines of its width.
    static QString capped(const QLabel* label, const QString& text, int lines);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineCap(QLabel* label, int lines);
    void measure();

    QLabel* m_label;
    QString m_text;
    int m_lines;
};

} // namespace halvio
