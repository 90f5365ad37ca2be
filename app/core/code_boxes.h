#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;

namespace halvio {

// The six one-digit boxes of an e-mailed code, read left to right whatever the text direction
// ("<prefix>_0" … "<prefix>_5"). A typed digit moves on to the next box, an emptied box back to
// the one before; filling the last box leaves the row.
class CodeBoxes : public QWidget {
    Q_OBJECT
public:
    explicit CodeBoxes(const QString& prefix, QWidget* parent = nullptr);

    const QList<QLineEdit*>& boxes() const { return m_boxes; }

Q_SIGNALS:
    // The last box got its digit.
    void lastFilled();

private:
    void moveOn(const QString& text, int index);

    QList<QLineEdit*> m_boxes;
};

} // namespace halvio
