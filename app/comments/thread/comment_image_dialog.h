#pragma once

#include <QString>
#include <QWidget>

namespace halvio {

// A picture of a comment over the whole window: fitted, zoomable and pannable, with a close
// button; a tap beside the picture closes it as well.
class CommentImageDialog : public QWidget {
    Q_OBJECT

public:
    explicit CommentImageDialog(const QString& address, QWidget* parent = nullptr);
    // Opens the viewer over the window of `context`.
    static void show(QWidget* context, const QString& address);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_view;
    QWidget* m_close;
};

} // namespace halvio
