#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace halvio::media {

// Picks local files of a kind; nothing (or an empty list) when the user cancels.
class MediaPicker : public QObject {
    Q_OBJECT
public:
    enum class Kind { Image, Video, Audio, Any };

    using QObject::QObject;

    virtual QCoro::Task<std::optional<QString>> pickFile(QWidget* parent, Kind kind) = 0;
    virtual QCoro::Task<QStringList> pickFiles(QWidget* parent, Kind kind) = 0;

    // One file whose extension is one of `extensions` (lower case, without the dot), offered
    // under `label`. A picker without a filter of its own offers any file: the caller checks
    // the choice either way.
    virtual QCoro::Task<std::optional<QString>>
    pickFileWithExtensions(QWidget* parent, QString label, QStringList extensions);

    // The file dialog's name filter of a kind ("صور (*.jpg *.png …)").
    static QString nameFilter(Kind kind);
    // A filter of the given extensions in either letter case ("ملفات (*.pdf *.PDF …)").
    static QString extensionFilter(const QString& label, const QStringList& extensions);
};

// MediaPicker on the desktop's file dialog, opened in the user's Pictures, Videos or Music
// folder.
class DesktopMediaPicker : public MediaPicker {
    Q_OBJECT
public:
    explicit DesktopMediaPicker(QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> pickFile(QWidget* parent, Kind kind) override;
    QCoro::Task<QStringList> pickFiles(QWidget* parent, Kind kind) override;
    QCoro::Task<std::optional<QString>> pickFileWithExtensions(QWidget* parent, QString label,
                                                               QStringList extensions) override;

private:
    QCoro::Task<QStringList> open(QWidget* parent, Kind kind, bool many);
    QCoro::Task<QStringList> openFiltered(QWidget* parent, QString folder, QString filter,
                                          bool many);
};

} // namespace halvio::media
