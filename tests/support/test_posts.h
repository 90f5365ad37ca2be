#pragma once

// The posts APIs of one client, built and wired as the composition root builds them, for
// suites that read and write posts without a whole root.

#include "app/posts/post_create_api.h"
#include "app/posts/post_lists_api.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/posts/posts_shared.h"

namespace halvio::test {

struct TestPosts {
    explicit TestPosts(supabase::SupabaseClient& client, PreferenceStore* preferences = nullptr)
        : views(client, preferences)
        , reads(client)
        , pages(client, shared, reads, views)
        , create(client, shared, reads)
        , writes(client, shared)
        , lists(client, views) {}
    TestPosts(const TestPosts&) = delete;
    TestPosts& operator=(const TestPosts&) = delete;

    PostsShared shared;
    PostViewsApi views;
    PostReadsApi reads;
    PostPagesApi pages;
    PostCreateApi create;
    PostWritesApi writes;
    PostListsApi lists;
    PostsParts parts{reads, pages, create, writes, views, lists};
};

} // namespace halvio::test
