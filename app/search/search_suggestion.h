#pragma once

#include "app/posts/post.h"
#include "app/search/search_results.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace halvio {

// One hit of a search as a card shows it: its kind ("user", "post", "video", "space",
// "community", "marketplace", "property", "job", "marriage", "note"), two lines, the kind's
// icon, the hit's id and, for posts, the post itself.
struct SearchSuggestion {
    QString type;
    QString title;
    QString subtitle;
    QString icon;
    QString refId;
    QString avatarUrl;
    Post post; // for "post" and "video"
    bool isVerified = false;
    bool isGoldVerified = false;

    // Every hit of one kind in `results`, in the section's order.
    static QList<SearchSuggestion> ofKind(const SearchResults& results, const QString& kind);
    // The kinds in the order the sections are shown.
    static QStringList kinds();
    static QString typeLabel(const QString& kind);
    static QString iconFor(const QString& kind);
    // Opens the hit's screen, or says that it is not there yet.
    static void open(QWidget* from, const SearchSuggestion& hit);
};

} // namespace halvio
