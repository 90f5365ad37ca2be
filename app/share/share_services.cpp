#include "app/share/share_services.h"

#include "app/core/app_config.h"
#include "app/core/route_table.h"
#include "app/core/supabase_service.h"
#include "app/feed/feed_state.h"
#include "app/posts/posts_api.h"
#include "app/share/share_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/media/media_save_targets.h"
#include "platform/store/preference_store.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString ShareServices::postWebLink(const QString& postId) const {
    QString site = webSiteUrl;
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + routes::post(postId);
}

ShareServices& ShareServices::processDefault() {
    static ShareServices* services = [] {
        auto* made = new ShareServices;
        SupabaseService& service = SupabaseService::instance();
        made->api = new ShareApi(service.client());
        made->posts = new PostsApi(service.client(), &PreferenceStore::instance());
        made->postsRefresh = &service.postsRefreshNotifier;
        made->copyText = [](QString text) { media::MediaSaveTargets::copyText(text); };
        // The desktop's share target is the clipboard; the subject heads the text there.
        made->shareText = [](QString text, QString subject) {
            const QString shared = subject.isEmpty() ? text : subject + u"\n\n"_s + text;
            return media::MediaSaveTargets::shareFiles({}, shared);
        };
        made->playShareSound = [] { SoundService::instance().playShareSound(); };
        made->feedFilter = [] { return FeedState::instance().filterNotifier.value(); };
        made->webSiteUrl = AppConfig::instance().webSiteUrl;
        return made;
    }();
    return *services;
}

} // namespace halvio
