#include "app/composer/composer_services.h"

#include "app/core/supabase_service.h"
#include "app/media/media_api.h"
#include "app/media/upload_manager_service.h"
#include "app/posts/posts_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/device/connectivity.h"
#include "platform/device/link_details_reader.h"
#include "platform/media/media_picker.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"

using namespace Qt::StringLiterals;

namespace halvio {

ComposerServices& ComposerServices::processDefault() {
    static ComposerServices* services = [] {
        auto* made = new ComposerServices;
        SupabaseService& service = SupabaseService::instance();
        made->posts = new PostsApi(service.client(), &PreferenceStore::instance());
        made->media = new MediaApi(service.client());
        made->uploads = new UploadManagerService(*made->media, PreferenceStore::instance(),
                                                 Connectivity::instance());
        made->picker = new media::DesktopMediaPicker();
        made->linkReader = new LinkDetailsReader();
        made->box = &Box::open(u"cache"_s);
        made->userId = [] {
            return SupabaseService::instance().getCurrentUserId().value_or(QString());
        };
        made->playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
        made->playErrorSound = [] { SoundService::instance().playErrorSound(); };
        return made;
    }();
    return *services;
}

} // namespace halvio
