#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

enum class NoteType { Note, Task, Reminder, Journal };
enum class NoteCategory { Work, Personal, Goals, Daily, Study, Health, Finance, Travel, Other };
enum class TaskStatus { Pending, InProgress, Completed, Cancelled };

// How one value of the three enumerations is stored and shown: every notes screen uses these.
struct NoteLook {
    QString stored;
    QString label;
    QString icon;
    QColor colour;
};

namespace NoteKinds {
const QList<NoteType>& types();
const QList<NoteCategory>& categories();
const QList<TaskStatus>& statuses();
const NoteLook& look(NoteType type);
const NoteLook& look(NoteCategory category);
const NoteLook& look(TaskStatus status);
std::optional<NoteType> typeNamed(const QString& stored);
std::optional<NoteCategory> categoryNamed(const QString& stored);
std::optional<TaskStatus> statusNamed(const QString& stored);
} // namespace NoteKinds

// One row of `notes`: a note, task, reminder or journal entry of one user. Built once from a
// row and never changed; its map form is also an export entry and an offline-cache entry.
class Note {
public:
    QString id;
    QString userId;
    QString title;
    QString content;
    std::optional<QString> htmlContent;
    NoteType type = NoteType::Note;
    NoteCategory category = NoteCategory::Other;
    std::optional<TaskStatus> taskStatus;
    QStringList tags;
    bool isPinned = false;
    bool isPublic = false;
    bool isArchived = false;
    std::optional<QDateTime> reminderDate;
    std::optional<QDateTime> dueDate;
    int wordCount = 0;
    int characterCount = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws UserFacingError naming what is wrong with the row.
    static Note fromJson(const QJsonObject& row);
    // The 18 keys in their fixed order (QJsonObject sorts them; `keyOrder` keeps the order).
    QJsonObject toJson() const;
    static const QStringList& keyOrder();

    QString preview() const;
    bool isOverdue(const QDateTime& now = QDateTime::currentDateTime()) const;
    bool isCompletedTask() const {
        return type == NoteType::Task && taskStatus == TaskStatus::Completed;
    }
    // A task without a status reads as pending.
    TaskStatus shownStatus() const { return taskStatus.value_or(TaskStatus::Pending); }
    QString formattedUpdatedDate(const QDateTime& now = QDateTime::currentDateTime()) const;
    QString formattedCreatedDate(const QDateTime& now = QDateTime::currentDateTime()) const;

    // The time text the notes write: date, "T", time with milliseconds, microseconds only when
    // not zero, "Z" for a UTC time.
    static QString timeText(const QDateTime& time);
    static std::optional<QDateTime> parseTime(const QJsonValue& value);

    // Display order of the lists: completed tasks last, then pinned first, then newest change.
    static bool displayBefore(const Note& a, const Note& b);
};

} // namespace halvio

Q_DECLARE_METATYPE(halvio::Note)
