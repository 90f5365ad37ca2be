#pragma once

#include "app/composer/mention/mention_search_api.h"
#include "app/composer/stickers/sticker_model.h"
#include "app/reactions/reaction_model.h"
#include "app/social_graph/picker_user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

class Box;
class LinkDetailsReader;
class MediaApi;
class PostCreateApi;
class PostReadsApi;
class UploadManagerService;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media

// What the draft composer works with: the backend APIs, the pickers, the box of its draft and
// the openers of screens that other areas build. An opener left empty shows that the tool is
// not available yet.
struct ComposerServices {
    PostCreateApi* posts = nullptr;
    // The read-back of a published post.
    PostReadsApi* reads = nullptr;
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

    // The recorder of voice posts.
    media::AudioRecorder* recorder = nullptr;
    // The signed-in user's name from their sign-up details; empty when none.
    std::function<QString()> userName;
    // People the user follows who follow back; empty when unreadable.
    std::function<QCoro::Task<QList<PickerUser>>()> mutualFollowers;
    // Who the text field suggests for a mention.
    MentionSearchApi::Search mentionSearch;
    // The feeling picker and the sticker picker as sheets over `context`: the first choice,
    // or none when closed without one.
    std::function<QCoro::Task<std::optional<ReactionModel>>(QWidget* context)> pickFeeling;
    std::function<QCoro::Task<std::optional<StickerModel>>(QWidget* context)> pickSticker;
    // The live broadcast setup page (a screen of another area, none yet).
    std::function<void(QWidget* context)> openLiveStreamSetup;
};

} // namespace halvio
