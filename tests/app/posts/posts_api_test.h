#pragma once

#include "tests/backend/posts/posts_policy_harness.h"

#include <QObject>

// PostsApi against halvio-backend: pages as one reader sees them, re-shares, creation with
// its follow-ups, the community and space posts of the feed, and the lists hanging off posts.
class PostsApiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pageHoldsEachRuleForItsReader();
    void reshareIsWrittenAndLinkedToItsOriginal();
    void reshareNeedsAnOriginalTheWriterMayRead_data();
    void reshareNeedsAnOriginalTheWriterMayRead();
    void createdPostCarriesItsMentionsAndMedia();
    void placePostsJoinThePage();
    void singlePostAndPicturePosts();
    void fullReadKeepsWhatTheCardShows();
    void listsHangingOffAPost();

private:
    halvio::test::PostsPolicyHarness h;
};
