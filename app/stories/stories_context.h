#pragma once

#include "app/stories/stories_visibility.h"

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace halvio {

class Box;
class SocialGraphEvents;
class StoriesApi;
template <typename T> class Notifier;
namespace media {
class MediaPicker;
}

// What the story screens are handed, filled once by the composition root.
struct StoriesContext {
    StoriesApi* api = nullptr;
    // Raised when the set of visible stories changed; the bars read again.
    Notifier<int>* refresh = nullptr;
    // The reader's blocks and mutes as they are made: the bars read again. Null: none.
    SocialGraphEvents* socialGraph = nullptr;
    // The "cache" box (the story draft); null: the process's.
    Box* box = nullptr;
    media::MediaPicker* picker = nullptr;
    // Opens an outside address (only http and https reach it); null: the desktop's opener.
    std::function<bool(const QUrl&)> openUrl;
    // Largest prefill download.
    qint64 maxPrefillBytes = qint64(25) << 20;
    // Whether this session's bars are closed.
    StoriesVisibility visibility;
};

} // namespace halvio
