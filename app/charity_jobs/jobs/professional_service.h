#pragma once

#include "app/charity_jobs/jobs/contact_request.h"
#include "app/charity_jobs/jobs/job_category.h"
#include "app/charity_jobs/jobs/professional_profile.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {
class NotificationsApi;
namespace supabase {
class SupabaseClient;
}
} // namespace halvio

namespace halvio::jobs {

Q_DECLARE_LOGGING_CATEGORY(lcJobs)

// The filters of one search of professional profiles.
struct ProfileSearch {
    int limit = 20;
    QString searchQuery;
    std::optional<QString> categoryId;
    std::optional<QString> city;
    std::optional<int> minExperience;
    std::optional<int> maxExperience;
    // True: available professionals only; none: not limited by availability.
    std::optional<bool> isAvailable;
    int offset = 0;

    // Whether a public profile matches the filters as the backend matches them (plain text,
    // letter case ignored): what a device applies when it filters on its own.
    bool matches(const ProfessionalProfile& profile) const;
};

// The jobs area's backend: searching public profiles, the categories, the signed-in user's own
// profile, its job offers and the view and contact counters. Failures throw a UserFacingError
// with the operation's Arabic prefix; a network failure passes as it came so that screens word
// it as the offline text. Built once by the composition root; a page works on a view whose
// requests end with the page (ownedBy).
class ProfessionalService {
public:
    struct Options {
        NotificationsApi* notifications = nullptr; // null: followers are not told
        QObject* requestOwner = nullptr;           // null: the service itself
    };

    ProfessionalService(supabase::SupabaseClient& client, Options options);
    std::unique_ptr<ProfessionalService> ownedBy(QObject* owner) const;

    supabase::SupabaseClient& client() const { return m_client; }
    std::optional<QString> currentUserId() const;

    // The page of public profiles the search function returns. When that function cannot
    // answer, the newest public profiles are filtered, paged and cut here with the same rules;
    // a failure of both throws "خطأ في البحث: " with the first error.
    QCoro::Task<QList<ProfessionalProfile>> searchProfiles(ProfileSearch search);
    // Active categories, the larger sort order first.
    QCoro::Task<QList<JobCategory>> getJobCategories();
    // The signed-in user's profile; none when signed out or without one.
    QCoro::Task<std::optional<ProfessionalProfile>> getCurrentUserProfile();
    // Saves the editor's columns in one upsert on the owner; the followers hear of a profile
    // only when this save created it.
    QCoro::Task<ProfessionalProfile> createOrUpdateProfile(QJsonObject data);
    QCoro::Task<> updatePrivacy(bool isPublic);
    QCoro::Task<> updateAvailability(bool isAvailable);
    // The profile and the job offers sent by the user or addressed to it, in one transaction.
    QCoro::Task<> deleteProfile();
    // Job offers addressed to the user's profile, newest first.
    QCoro::Task<QList<ContactRequest>> getIncomingRequests();
    // Answers one job offer addressed to the user's profile ("accepted" / "declined").
    QCoro::Task<> respondToRequest(QString requestId, QString status);
    // Never fail; the backend skips the owner and counts once per user and day.
    QCoro::Task<> incrementProfileViews(QString profileId);
    QCoro::Task<> incrementContactCount(QString profileId);

    // The 25 columns the editor writes.
    static const QStringList& editorColumns();

    static constexpr int kPageSize = 20;

private:
    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests;
};

} // namespace halvio::jobs
