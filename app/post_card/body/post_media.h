#pragma once

#include "app/media/media_page_parts.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace halvio {

class Post;

// Which media view a post's body uses, and when. The views are the media area's; this only
// chooses among them and hands them their arguments.
class PostMedia {
public:
    enum class Kind { Image, Video, Audio, None };
    enum class Layout { None, BeforeAfter, Single, Slider, MultiImage };
    enum class Update { None, ProfilePhoto, CoverPhoto };

    // By the lower-cased path's ending (the query ignored; the whole text when it is no address).
    static Kind kindFor(const QString& address);

    // The update a repaired content announces (the body's phrase list; profile tested first).
    static Update updateFor(const QString& content);
    // The card composition's own test, whose list lacks "بتحديث صورته الشخصيه".
    static bool isProfileUpdateForCard(const QString& content);
    // Whether the card shows a full-width media block for `post` (content repaired first).
    static bool hasFullWidthMedia(const Post& post);
    // The first layout that applies: before/after, single, slider, multi-image.
    static Layout layoutFor(const Post& post);

    // One media view for the address by its kind; null for an unknown kind.
    // `parts`: the card's rows and the reader's chats, for the full-screen page a picture opens.
    static QWidget* buildMediaFullWidth(const QString& address, const MediaPageParts& parts,
                                        QWidget* parent);
    // The same without the bars (the shared original's media).
    static QWidget* buildMedia(const QString& address, ChatDirectory* chats, QWidget* parent);
    static QWidget* buildMultiImageFullWidth(const QStringList& addresses,
                                             const MediaPageParts& parts, QWidget* parent);
    // The whole media block of a card: an 8 px gap and the chosen layout; null for none.
    static QWidget* buildMediaBlock(const Post& post, const MediaPageParts& parts, QWidget* parent);
};

} // namespace halvio
