#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class Box;
class LinkDetailsReader;
class MediaApi;
class PostsApi;
class UploadManagerService;
namespace media {
class MediaPicker;
}

// What the draft composer works with: the backend APIs, the pickers, the box of its draft and
// the openers of screens that other areas build. An opener left empty shows that the tool is
// not available yet.
struct ComposerServices {
    PostsApi* posts = nullptr;
    MediaApi* media = nullptr;
    UploadManagerService* uploads = nullptr;
    media::MediaPicker* picker = nullptr;
    LinkDetailsReader* linkReader = nullptr;
    Box* box = nullptr;
    // The signed-in user's id: the draft's key.
    std::function<QString()> userId;
    // The article editor; true when it published an article.
    std::function<QCoro::Task<bool>(QWidget* context)> openArticleEditor;
    std::function<void()> playSuccessSound;
    std::function<void()> playErrorSound;

    // The process's services, built from the backend facade on first use.
    static ComposerServices& processDefault();
};

} // namespace halvio
