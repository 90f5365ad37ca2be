#pragma once

namespace halvio {

// What happens when an ayah ends: nothing more, the same ayah again, or the next one.
enum class RepeatMode { none, one, all };

// The repeat control's order: none -> one -> all -> none.
inline RepeatMode nextRepeatMode(RepeatMode mode) {
    switch (mode) {
    case RepeatMode::none:
        return RepeatMode::one;
    case RepeatMode::one:
        return RepeatMode::all;
    case RepeatMode::all:
        break;
    }
    return RepeatMode::none;
}

} // namespace halvio
