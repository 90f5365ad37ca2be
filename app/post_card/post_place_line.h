#pragma once

#include <QString>
#include <QWidget>

namespace halvio {

// A post that is only a place, without a map: the pin and the place's name in a soft box.
class PostPlaceLine : public QWidget {
    Q_OBJECT

public:
    explicit PostPlaceLine(const QString& placeName, QWidget* parent = nullptr);
};

} // namespace halvio
