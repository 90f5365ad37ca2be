#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The checks of what a conversation's composer sends, shared by the direct and group chats:
// files by size first and then by extension, pictures by whether they decode and their size,
// stickers by their address. Each gives the Arabic refusal, or nothing when the item may go.
class ChatAttachmentRules {
public:
    static constexpr qint64 kMaxFileBytes = qint64(1000) * 1024 * 1024;
    // A picture larger than this on either side is refused before it is read whole.
    static constexpr int kMaxImageSide = 12000;

    // The extensions the file action takes, in the order of the file dialog.
    static const QStringList& allowedExtensions();
    // The file dialog's filter of those extensions.
    static QString fileDialogFilter();
    static std::optional<QString> fileRefusal(const QString& fileName, qint64 size);
    static std::optional<QString> imageRefusal(const QString& path);
    // Stickers come over https; only the local stand-in of the GIF service (a loopback
    // address, `localServiceUrl`) may answer over plain http.
    static std::optional<QString> stickerRefusal(const QString& address,
                                                 const QString& localServiceUrl = {});
};

} // namespace halvio
