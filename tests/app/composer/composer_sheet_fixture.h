#pragma once

#include "app/composer/composer_attachments_section.h"
#include "app/composer/composer_audience_section.h"
#include "app/composer/composer_instant_posts.h"
#include "app/composer/composer_publish_section.h"
#include "app/composer/composer_text_section.h"
#include "app/composer/new_post_sheet.h"
#include "tests/app/composer/composer_test_support.h"

#include <QWidget>

#include <memory>

namespace halvio::test {

// A window of the given width with the draft composer open in it.
struct OpenComposer {
    std::unique_ptr<QWidget> window;
    NewPostSheet* sheet = nullptr;
    int posted = 0;
    PageResult result;

    OpenComposer(const ComposerServices& services, int width = 500);
    bool ready() const { return sheet != nullptr; }
};

// Types a label and an address into the link sheet the link tool opens, and saves it.
bool addLinkThroughSheet(OpenComposer& open, const QString& label, const QString& url);

} // namespace halvio::test
