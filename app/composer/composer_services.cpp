/*
 * Builds the one set of services that the composer uses across the process, from the shared
 * singletons and a few objects created here. Plain pointers are filled in at once, while most
 * callbacks look up their singleton when called, so they follow the current session instead of the
 * one at start-up.
 */
#include "app/composer/composer_services.h"

#include "app/comments/controls/reaction_picker.h"
#include "app/composer/stickers/sticker_picker.h"
#include "app/core/supabase_service.h"
#include "app/media/media_api.h"
#include "app/media/upload_manager_service.h"
#include "app/posts/posts_api.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/device/connectivity.h"
#include "platform/device/link_details_reader.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"

using namespace Qt::StringLiterals;

namespace halvio {

// The first call runs the lambda and later calls return the same object. It is never deleted, nor
// are the objects created for it, so the pointers stay valid until the process ends.
ComposerServices& ComposerServices::processDefault() {
    static ComposerServices* services = [] {
        auto* made = new ComposerServices;
        SupabaseService& service = SupabaseService::instance();
        made->posts = new PostsApi(service.client(), &PreferenceStore::instance());
        made->media = new MediaApi(service.client());
        // Needs the media API from the line above, as it is dereferenced here.
        made->uploads = new UploadManagerService(*made->media, PreferenceStore::instance(),
                                                 Connectivity::instance());
        made->picker = new media::DesktopMediaPicker();
        made->linkReader = new LinkDetailsReader();
        made->box = &Box::open(u"cache"_s);
        // Asked anew on each call; with nobody signed in the id is an empty text, not a missing
        // value.
        made->userId = [] {
            return SupabaseService::instance().getCurrentUserId().value_or(QString());
        };
        made->playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
        made->playErrorSound = [] { SoundService::instance().playErrorSound(); };
        made->recorder = new media::DeviceAudioRecorder();
        made->userName = [] {
            const auto session = SupabaseService::instance().client().auth().currentSession();
            // Both a missing session and a missing name entry end as an empty text.
            return session ? session->user.userMetadata.value(u"name"_s).toString() : QString();
        };
        made->mutualFollowers = [] { return SocialGraphApi::instance().fetchMutualFollowers(); };
        made->mentionSearch = MentionSearchApi::searchOf(service.client());
        made->pickFeeling = [](QWidget* context) { return ReactionPicker::pick(context); };
        made->pickSticker = [](QWidget* context) {
            return StickerPicker::pick(context, SupabaseService::instance().client());
        };
        return made;
    }();
    return *services;
}

} // namespace halvio
