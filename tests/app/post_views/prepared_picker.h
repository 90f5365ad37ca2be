#pragma once

#include "platform/media/media_picker.h"

#include <optional>

namespace halvio::test {

// A gallery that hands back a prepared file, or nothing when `answer` is empty.
class PreparedPicker : public media::MediaPicker {
public:
    std::optional<QString> answer;
    QCoro::Task<std::optional<QString>> pickFile(QWidget*, Kind) override {
        const std::optional<QString> picked = answer;
        co_return picked;
    }
    QCoro::Task<QStringList> pickFiles(QWidget*, Kind) override {
        const QStringList picked = answer ? QStringList{*answer} : QStringList{};
        co_return picked;
    }
};

} // namespace halvio::test
