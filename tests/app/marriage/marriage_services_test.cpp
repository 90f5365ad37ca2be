// The marriage services against halvio-backend with users of their own: B (a woman) hides her
// name and photo; A sees her as "أنثى من <city>", sends three requests, the fourth is refused
// with the daily-limit text; B accepts; A's reads of B reveal, C's do not; one chat for both
// with B's first message, which ends for good and opens again as itself.
#include "app/core/user_facing_error.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/marriage/marriage_test_profiles.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

#include <vector>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

MarriageProfile draft(Gender gender, const QString& name, const QString& city) {
    MarriageProfile p = test::profileDraft(gender, name, city);
    p.profession = u"مهندسة برمجيات"_s;
    p.profile_image_url = u"https://example.com/b.png"_s;
    p.contact_methods = {{u"email"_s, u"b@example.com"_s}, {u"whatsapp"_s, u"+962700000000"_s}};
    return p;
}

// The message of a failed write, empty when it went through.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    // Success is the empty string: callers compare with QString() when a write must pass and look
    // for text when it must be refused. otherError is preferred because the checks match the
    // service's own wording; describe() is used when it is empty.
    const auto out = await(std::move(task));
    if (out.ok())
        return {};
    return out.otherError.isEmpty() ? out.describe() : out.otherError;
}

} // namespace

// theWholeRoad is one long scenario, each stage resting on rows the earlier ones left in the
// backend; searchMatchesLiterally takes users of its own and depends on none of it.
class MarriageServicesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from harness, so it must stay declared below it: members are initialised in
    // declaration order and destroyed in reverse.
    halvio::test::SignedInPool users{harness, u"marriage-flow"_s};

private Q_SLOTS:
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    void theWholeRoad() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        MarriageService asA(a->client(), {}), asB(b->client(), {}), asC(c->client(), {});
        MarriageChatService chatA(a->client()), chatB(b->client()), chatC(c->client());
        // freshText adds ten random hex digits, so rows left in the backend by other runs or tests
        // are not mistaken for B's in the exact comparisons below.
        const QString city = test::freshText(u"إربد"_s);
        const QString name = test::freshText(u"سلمى"_s);
        const auto created = await(asB.createProfile(draft(Gender::female, name, city)));
        QVERIFY2(created.ok(), qPrintable(created.describe()));
        const QString bProfile = *created.value;
        // One profile per user: the second is refused with its own words.
        QVERIFY(failureOf(asB.createProfile(draft(Gender::female, name, city)))
                    .contains(u"لديك ملف زواج بالفعل"_s));
        QVERIFY(await(asA.createProfile(draft(Gender::male, test::freshText(u"أحمد"_s), u"عمان"_s)))
                    .ok());
        const auto listed = await(asA.getAllProfiles());
        QVERIFY(listed.ok());
        const auto b4A = std::find_if(listed.value->begin(), listed.value->end(),
                                      [&](const MarriageProfile& p) { return p.id == bProfile; });
        QVERIFY(b4A != listed.value->end());
        QCOMPARE(b4A->getDisplayName(false), u"أنثى من "_s + city);
        // The fields themselves must arrive empty: a display name that merely covers a filled-in
        // name would still hand B's name and contacts to A's client.
        QVERIFY(b4A->name.isEmpty() && !b4A->profile_image_url && b4A->contact_methods.isEmpty());

        // Three requests a day: two to others with profiles, one to B; the fourth is refused.
        std::vector<std::unique_ptr<SignedInClient>> others;
        QStringList otherProfiles;
        for (int i = 0; i < 3; ++i) {
            // The clients stay in others until the test ends, while each service lives for one
            // pass. Three profiles are made but two fit the quota: with B's request that is 1 + 2
            // = 3, and the third profile is left for the refused fourth.
            others.push_back(users.take());
            QVERIFY(others.back()->ok());
            MarriageService theirs(others.back()->client(), {});
            const auto made =
                await(theirs.createProfile(draft(Gender::female, test::freshText(u"ه"_s), city)));
            QVERIFY(made.ok());
            otherProfiles << *made.value;
        }
        QCOMPARE(failureOf(asA.sendContactRequest(bProfile, u"  السلام عليكم"_s)), QString());
        // The repeat does not use up quota: the count read below is 3, from B and the first two
        // other profiles.
        QVERIFY(failureOf(asA.sendContactRequest(bProfile, std::nullopt))
                    .contains(MarriageService::duplicateRequestText()));
        QCOMPARE(failureOf(asA.sendContactRequest(otherProfiles[0], std::nullopt)), QString());
        QCOMPARE(failureOf(asA.sendContactRequest(otherProfiles[1], std::nullopt)), QString());
        QCOMPARE(*await(asA.getTodayRequestsCount()).value, 3);
        QVERIFY(!*await(asA.canSendRequest()).value);
        // Sent to a profile A has not asked yet, so the refusal cannot come from the duplicate
        // rule. The whole text is compared, prefix included.
        QCOMPARE(failureOf(asA.sendContactRequest(otherProfiles[2], std::nullopt)),
                 u"فشل في إرسال طلب التواصل: "_s + MarriageService::dailyLimitText());

        const auto received = await(asB.getReceivedRequests());
        QVERIFY(received.ok());
        QCOMPARE(received.value->size(), 1);
        const ContactRequest asked = received.value->first();
        QCOMPARE(asked.sender_id, a->userId());
        // The sender cannot answer its own request.
        QVERIFY(!failureOf(asA.respondToContactRequest(asked.id, ContactRequestStatus::accepted))
                     .isEmpty());
        // Accepting does more than change the status: the checks that follow find the profile
        // revealed, a chat created and a first message written in B's name, with no further call
        // by the test.
        QCOMPARE(failureOf(asB.respondToContactRequest(asked.id, ContactRequestStatus::accepted)),
                 QString());
        // These take user ids, not the profile id used for sending requests. Acceptance holds in
        // both directions for the pair, and C shows that an outsider does not share it.
        QVERIFY(*await(asA.hasAcceptedRequest(b->userId())).value);
        QVERIFY(*await(asB.hasAcceptedRequest(a->userId())).value);
        QVERIFY(!*await(asC.hasAcceptedRequest(b->userId())).value);
        const auto revealed = await(asA.getProfile(bProfile));
        QCOMPARE(revealed.value->value().name, name);
        QCOMPARE(revealed.value->value().profile_image_url.value_or(QString()),
                 u"https://example.com/b.png"_s);
        QCOMPARE(revealed.value->value().contact_methods.value(u"email"_s), u"b@example.com"_s);
        const auto hidden = await(asC.getProfile(bProfile));
        QVERIFY(hidden.value->value().name.isEmpty());
        QVERIFY(hidden.value->value().contact_methods.isEmpty());
        // An answered request is no longer withdrawn.
        QVERIFY(failureOf(asA.deleteContactRequest(asked.id)).contains(u"لم يتم حذف الطلب"_s));

        const auto statsB = await(asB.getProfileStats());
        QCOMPARE(statsB.value->value(u"received_requests"_s), 1);
        QCOMPARE(statsB.value->value(u"accepted_requests"_s), 1);
        QCOMPARE(statsB.value->value(u"pending_requests"_s), 0);

        // One chat for both, in two reads; its first message is B's.
        const auto chatsA = await(chatA.getUserChats());
        const auto chatsB = await(chatB.getUserChats());
        QCOMPARE(chatsA.value->size(), 1);
        QCOMPARE(chatsB.value->size(), 1);
        const MarriageChat chat = chatsA.value->first();
        QCOMPARE(chat.id, chatsB.value->first().id);
        QCOMPARE(chat.getOtherUserName(a->userId()), name);
        QCOMPARE(chat.other_user_avatar.value_or(QString()), u"https://example.com/b.png"_s);
        const auto opening = await(chatB.getChatMessages(chat.id));
        QCOMPARE(opening.value->size(), 1);
        QCOMPARE(opening.value->first().sender_id, b->userId());
        QVERIFY(opening.value->first().content.startsWith(u"تم قبول طلب التواصل!"_s));
        const auto sent = await(chatA.sendMessage(chat.id, u"أهلاً بك"_s));
        QVERIFY(sent.ok());
        QCOMPARE(sent.value->sender_id, a->userId());
        const auto later = await(chatB.getChatMessages(chat.id));
        QCOMPARE(later.value->size(), 2);
        QCOMPARE(later.value->last().content, u"أهلاً بك"_s);
        const auto listedAgain = await(chatB.getUserChats());
        QCOMPARE(listedAgain.value->first().last_message.value_or(QString()), u"أهلاً بك"_s);
        // An outsider's read succeeds with an empty list, while an outsider's write fails, so an
        // empty list is no sign of being a member of the chat.
        QVERIFY(await(chatC.getChatMessages(chat.id)).value->isEmpty());
        QVERIFY(!failureOf(chatC.sendMessage(chat.id, u"تطفل"_s)).isEmpty());
        await(chatC.markMessagesAsRead(chat.id));
        await(chatB.markMessagesAsRead(chat.id));
        const auto readMarks = await(chatA.getChatMessages(chat.id));
        QVERIFY(readMarks.value->last().is_read);

        // Ended: no more messages, gone from the list, and "open" gives the same chat.
        QCOMPARE(failureOf(chatA.endChat(chat.id)), QString());
        QVERIFY(failureOf(chatB.sendMessage(chat.id, u"ما زلت هنا"_s))
                    .startsWith(u"فشل في إرسال الرسالة: "_s));
        QVERIFY(await(chatB.getUserChats()).value->isEmpty());
        // openChatForRequest still finds the ended chat: same id, is_active false. A new id here
        // would mean a second chat for one request.
        const auto reopened = await(chatB.openChatForRequest(asked.id));
        QVERIFY(reopened.ok());
        QCOMPARE(reopened.value->value().id, chat.id);
        QVERIFY(!reopened.value->value().is_active);
        // For C the call itself succeeds and the optional inside is empty.
        QVERIFY(!await(chatC.openChatForRequest(asked.id)).value->has_value());
        for (auto* who : {a.get(), b.get(), c.get()})
            who->settle();
    }

    // Search text is matched literally (its wildcards, commas and parentheses too), and a
    // hidden name is never matched.
    void searchMatchesLiterally() {
        auto owner = users.take(), reader = users.take();
        QVERIFY(owner->ok() && reader->ok());
        MarriageService mine(owner->client(), {}), theirs(reader->client(), {});
        // The characters that could be taken as wildcards, escapes or filter punctuation come
        // first; freshText appends its ten hex digits after the dot, and the last five of them are
        // used below.
        const QString odd = test::freshText(u"مهنة%_\\,()\"."_s);
        MarriageProfile p =
            draft(Gender::female, test::freshText(u"اسمخفي"_s), test::freshText(u"مدينة"_s));
        p.profession = odd;
        QVERIFY(await(mine.createProfile(p)).ok());
        const auto exact = await(theirs.searchProfiles(odd));
        QCOMPARE(exact.value->size(), 1);
        // Read as a pattern, %_% followed by the last five digits of odd would match the
        // profession. Read literally it matches nothing, so the list must be empty.
        QVERIFY(await(theirs.searchProfiles(u"%_%"_s + odd.right(5))).value->isEmpty());
        // The name is unique to this profile and the same reader finds the profile by city, so an
        // empty answer means that the name is not searched.
        QVERIFY(await(theirs.searchProfiles(p.name)).value->isEmpty());
        QCOMPARE(await(theirs.searchProfiles(p.city)).value->size(), 1);
        // Deactivated: found by nobody, still the owner's.
        const auto own = await(mine.getMyProfile());
        // own was read before this call and keeps the profile as it was then; the edit below
        // starts from that older copy.
        QVERIFY(await(mine.toggleProfileStatus(own.value->value().id, false)).ok());
        QVERIFY(await(theirs.searchProfiles(p.city)).value->isEmpty());
        QVERIFY(!await(mine.getMyProfile()).value->value().is_active);
        // An edit keeps the stored activation.
        MarriageProfile edited = own.value->value();
        // The copy claims to be active, so the update has to ignore this field: activation changes
        // through toggleProfileStatus. The city changes as well, so the write has something to
        // store.
        edited.is_active = true;
        edited.city = p.city + u"ب"_s;
        QVERIFY(await(mine.updateProfile(edited.id, edited)).ok());
        QVERIFY(!await(mine.getMyProfile()).value->value().is_active);
        owner->settle();
        reader->settle();
    }
};

HALVIO_REGISTER_TEST(MarriageServicesTest)
#include "marriage_services_test.moc"
