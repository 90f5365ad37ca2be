#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace halvio {

class NotesService;

// The notes area's settings: its statistics, a JSON export offered to the share targets, the
// import of such a file, deleting every note after a warning, help and about.
class NotesSettingsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        NotesService* service = nullptr; // required
        // The .json file the user picks; empty when they cancel.
        std::function<QString(QWidget* parent)> pickFile = {};
        // Where exports go (the documents folder when empty).
        QString exportFolder = {};
    };
    explicit NotesSettingsPage(Options options, QWidget* parent = nullptr);

    QCoro::Task<> loadStats();
    QCoro::Task<> _export();
    QCoro::Task<> _import();
    QCoro::Task<> _deleteAllData();
    void showHelp();
    void showAbout();

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QMap<QString, int>& stats() const { return m_stats; }
    const QString& lastExportPath() const { return m_lastExport; }

    // "notes_export_2025-03-05T09-07-12.345.json" in `folder`.
    static QString exportPath(const QString& folder, const QDateTime& now);
    // The file's object, or a UserFacingError with the reason.
    static QJsonObject readImportFile(const QString& path);

private:
    void rebuild();
    void setBusy(bool busy);

    Options m_options;
    QMap<QString, int> m_stats;
    bool m_loading = true;
    bool m_busy = false;
    QString m_lastExport;

    QStackedWidget* m_views = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_statsGrid = nullptr;
    QList<QPushButton*> m_busyEntries;
    QProgressBar* m_progress = nullptr;
};

} // namespace halvio
