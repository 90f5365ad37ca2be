#pragma once

#include <QWidget>

class QLabel;

namespace halvio {

// A profile's bio in a light-green box: plain text with the addresses in it as links that
// open outside the application after the viewer saw the full address.
class BioView : public QWidget {
    Q_OBJECT
public:
    explicit BioView(const QString& bio, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    // The addresses of the links, in order.
    const QStringList& addresses() const { return m_addresses; }
    // Starts opening the link at `index` as a tap on it would.
    void activateLink(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
    QStringList m_addresses;
};

} // namespace halvio
