#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace halvio {

// The card's upload line while an attachment of the post is being sent: its message, a thin
// bar and the percentage. Hidden when no upload runs.
class PostUploadRow : public QWidget {
    Q_OBJECT

public:
    explicit PostUploadRow(QWidget* parent = nullptr);

    // `progress` from 0 to 1; none: hidden. No message: the default text.
    void setProgress(std::optional<double> progress, const std::optional<QString>& message);
};

} // namespace halvio
