#pragma once

#include "app/posts/post.h"

#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

namespace halvio::test {

// A post of its own for one test: a fresh id and author each time.
Post bodyPost(const QString& content = {});

// A top-level window of a given width holding one widget at the top.
struct BodyHost {
    std::unique_ptr<QWidget> window;
    explicit BodyHost(QWidget* content, int width = 500, int height = 900);
    void settle() const;
};

// The light or dark theme for one block, light again after it.
struct BodyLook {
    explicit BodyLook(bool dark);
    ~BodyLook();
};

} // namespace halvio::test
