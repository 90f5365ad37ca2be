#pragma once

#include "app/notes/note.h"
#include "platform/ui/form_fields.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace halvio {

class ButtonSpinner;
class LoadingSpinner;
class NotesService;

// Writes a new note or edits one. An edited note's body saves itself three seconds after the
// last change; everything else is stored by the save button, which closes the editor with the
// stored note as its result.
class CreateNotePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotesService* service = nullptr; // required
        std::optional<Note> note;        // none: a new note
    };
    explicit CreateNotePage(Options options, QWidget* parent = nullptr);
    // A pending auto-save is sent, not dropped, when the editor closes.
    ~CreateNotePage() override;

    void _updateCounts();
    void _scheduleAutoSave();
    QCoro::Task<> _performAutoSave();
    QCoro::Task<> _saveNote();
    void _addTag();
    void _removeTag(const QString& tag);
    void setType(NoteType type);

    bool isSaving() const { return m_saving; }
    bool isAutoSaving() const { return m_autoSaving; }
    bool autoSavePending() const { return m_autoSaveTimer.isActive(); }
    const QStringList& tags() const { return m_tags; }
    std::optional<TaskStatus> taskStatus() const { return m_taskStatus; }
    int words() const { return m_words; }
    int characters() const { return m_characters; }

    static constexpr int kAutoSaveMs = 3000;

private:
    void rebuildTags();
    void refreshFlags();
    void setSaving(bool saving);
    QLabel* fieldError(const QString& key, const QString& name);

    Options m_options;
    NoteType m_type = NoteType::Note;
    NoteCategory m_category = NoteCategory::Personal;
    std::optional<TaskStatus> m_taskStatus;
    QStringList m_tags;
    bool m_pinned = false;
    bool m_public = false;
    int m_words = 0;
    int m_characters = 0;
    bool m_saving = false;
    bool m_autoSaving = false;
    QTimer m_autoSaveTimer;
    FormFields m_fields;

    QWidget* m_statusRow = nullptr;
    QLabel* m_counts = nullptr;
    QWidget* m_autoSaveLine = nullptr;
    LoadingSpinner* m_barSpinner = nullptr;
    QHBoxLayout* m_tagChips = nullptr;
    QWidget* m_tagBox = nullptr;
    QToolButton* m_pinButton = nullptr;
    QToolButton* m_publicButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    ButtonSpinner* m_saveSpinner = nullptr;
};

} // namespace halvio
