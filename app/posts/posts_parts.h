#pragma once

namespace halvio {

class PostCreateApi;
class PostListsApi;
class PostPagesApi;
class PostReadsApi;
class PostViewsApi;
class PostWritesApi;

// The posts APIs of the composition root, for a caller that uses several of them (the post
// cards and what they open): references only, no calls of its own.
struct PostsParts {
    PostReadsApi& reads;
    PostPagesApi& pages;
    PostCreateApi& create;
    PostWritesApi& writes;
    PostViewsApi& views;
    PostListsApi& lists;
};

} // namespace halvio
