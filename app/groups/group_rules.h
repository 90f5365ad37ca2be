#pragma once

#include "app/groups/chat_group_message.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio::group_rules {

// Limits the backend holds too; the client words them before anything is sent.
constexpr int kMaxNameLength = 100;
constexpr int kMaxDescriptionLength = 1000;
constexpr int kMaxQuestions = 5;
constexpr int kMaxQuestionLength = 300;
constexpr int kMaxAnswerLength = 2000;
constexpr int kMaxMessageLength = 20000;
constexpr qint64 kMaxFileBytes = qint64(1000) * 1024 * 1024;

// A PostgREST or-filter matching rows whose columns contain `text` case-insensitively, the text
// escaped for the filter syntax and for the pattern's wildcards so it only matches itself.
QString containsAnyFilter(const QStringList& columns, const QString& text);

// The one-line label of a reply banner: "صورة", "فيديو", "رسالة صوتية", "رابط" for addresses
// (and stored files), else the trimmed text.
QString replyPreviewText(const ChatGroupMessage& message);

// The shown file name of a file message: its own name, else the last segment of the stored
// name, else "ملف".
QString fileNameOf(const ChatGroupMessage& message);
// The extension without its dot in upper case, "?" when there is none.
QString extensionLabel(const QString& fileName);

// The extensions a group file may have, in the file dialog's order.
const QStringList& allowedExtensions();
// Why a file may not be sent (size first, then type), none when it may.
std::optional<QString> fileRefusal(const QString& fileName, qint64 size);

// "المالك", "مشرف", "عضو".
QString roleLabel(const QString& role);
// Whether a viewer with that standing may act on a member of `targetRole`.
bool canManageMember(bool viewerIsOwner, const QString& viewerRole, const QString& targetRole);
bool canInviteMembers(bool viewerIsOwner, bool viewerIsMember, const QString& viewerRole,
                      const QString& invitePermission);

// "yyyy-MM-dd HH:mm" in local time.
QString muteEndText(const QDateTime& until);

// The label of a discovery card's button.
QString discoverButtonLabel(bool joined, bool pending, bool isPublic);

// "halvio://group-invite/<token>", or the web address followed by "/group-invite/<token>".
QString inviteLink(const QString& token, bool external, const QString& webBase);
// Whether a token has the backend's form (64 lower-case hex digits).
bool isWellFormedToken(const QString& token);

// Why a name, description or set of questions may not be saved, none when they may.
std::optional<QString> groupTextRefusal(const QString& name, const QString& description,
                                        const QStringList& questions);

} // namespace halvio::group_rules
