#pragma once

#include <QLabel>
#include <QString>

namespace halvio {

// A one-line name cut with an ellipsis to the width it is given, each time that width changes.
// It asks for the whole name's width, so a layout that first gave it too little (a card laid
// out hidden at a default width) gives the whole name back once there is room.
class ElidedNameLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedNameLabel(const QString& name, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int fullWidth() const;
    void elide();

    QString m_full;
};

} // namespace halvio
