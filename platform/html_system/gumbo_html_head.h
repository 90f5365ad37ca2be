#pragma once

#include "platform/device/html_head.h"

namespace halvio {

// HtmlHead on gumbo.
class GumboHtmlHead : public HtmlHead {
public:
    Found read(const QByteArray& html) override;
};

} // namespace halvio
