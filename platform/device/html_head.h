#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace halvio {

// The title and the meta tags of an HTML page's head, read by gumbo. The part that speaks to
// gumbo is a module of its own, loaded on the first page read, so the program starts without
// it; without the module a page has no title and no tags.
class HtmlHead {
public:
    struct Found {
        QHash<QString, QString> meta; // first value per lower-case property or name
        QString title;                // the text of the first title element, as written
    };

    virtual ~HtmlHead() = default;
    virtual Found read(const QByteArray& html) = 0;

    static HtmlHead& instance();
    // The name of the module's entry, a C function returning a new HtmlHead*.
    static constexpr const char* kModuleEntry = "halvio_html_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio
