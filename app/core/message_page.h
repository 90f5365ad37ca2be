#pragma once

#include <QWidget>

namespace halvio {

// A page with one centred line of text, or a centred busy indicator when the text is empty.
// Route pages show it while they load and when what they look for does not exist.
class MessagePage : public QWidget {
    Q_OBJECT
public:
    explicit MessagePage(const QString& text = {}, QWidget* parent = nullptr);
    static MessagePage* loading(QWidget* parent = nullptr) { return new MessagePage({}, parent); }
};

} // namespace halvio
