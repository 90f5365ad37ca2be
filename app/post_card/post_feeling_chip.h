#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace halvio {

// The chip of the feeling or activity the author chose: its icon when there is one, then
// "يشعر بـ" and the title (an activity shows the title alone).
class PostFeelingChip : public QWidget {
    Q_OBJECT

public:
    PostFeelingChip(const std::optional<QString>& icon, const QString& title,
                    const QString& category, QWidget* parent = nullptr);
};

} // namespace halvio
