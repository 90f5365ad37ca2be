#pragma once

#include <QString>
#include <QUrl>

namespace halvio {

// Opens outside links (https web addresses and telephone numbers) through the desktop, after
// asking it whether anything handles the link's scheme. Other schemes are never opened.
class LinkOpener {
public:
    virtual ~LinkOpener();

    // Whether the desktop has a handler for the link; false for any scheme but https and tel.
    virtual bool canOpen(const QUrl& url) const;
    // Opens it when canOpen holds; false otherwise.
    virtual bool open(const QUrl& url);

    // The process's desktop opener.
    static LinkOpener& desktop();
    // Whether the scheme is one this opener may hand out at all.
    static bool allowedScheme(const QUrl& url);
};

} // namespace halvio
