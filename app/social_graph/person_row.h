#pragma once

#include <QFrame>
#include <QString>

class QColor;
class QHBoxLayout;
class QVBoxLayout;

namespace halvio {

// One person in a list: a round picture, the name with its badge, lines under it, and room at
// the end for the row's buttons.
class PersonRow : public QFrame {
    Q_OBJECT
public:
    // The verification marks behind the name; a plain bool is the blue mark alone.
    struct Marks {
        Marks(bool verified = false, bool gold = false)
            : verified(verified)
            , gold(gold) {}
        bool verified;
        bool gold;
    };

    PersonRow(const QString& userId, const QString& name, const QString& avatarUrl, Marks marks,
              QWidget* parent = nullptr, int avatarDiameter = 40);

    void addLine(const QString& text, const QString& objectName = {});
    // A small rounded label right after the name, white on `fill`.
    void addNameChip(const QString& text, const QColor& fill, const QString& objectName);
    // Widgets at the row's end, in order.
    void addTrailing(QWidget* widget);
    const QString& userId() const { return m_userId; }

Q_SIGNALS:
    void activated(const QString& userId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lines start at the row's start whatever script their text is in ("@name" included).
    void alignLines();

    QString m_userId;
    QHBoxLayout* m_nameLine = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QHBoxLayout* m_trailing = nullptr;
};

} // namespace halvio
