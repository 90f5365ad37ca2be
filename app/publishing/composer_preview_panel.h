#pragma once

#include "app/publishing/publishing_rules.h"

#include <QJsonObject>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace halvio {

// The four previews in the main composer's body: the chosen media (with the sticker), the
// attached file, the links and the voice clip. Each takes no room while it has nothing to show;
// every remove mark reports back and the composer changes its state.
class ComposerPreviewPanel : public QWidget {
    Q_OBJECT
public:
    struct File {
        QString name;
        qint64 size = 0;
        QString path;
    };

    explicit ComposerPreviewPanel(QWidget* parent = nullptr);

    void setMedia(const QStringList& files, bool beforeAfter,
                  const std::optional<QString>& sticker);
    void setFile(const std::optional<File>& file, bool uploading, double progress);
    void setLinks(const PublishingRules::LinkState& links);
    void setAudio(bool shown, bool playing, qint64 positionMs, qint64 durationMs);

    QWidget* mediaPreview() const { return m_media; }
    QWidget* filePreview() const { return m_file; }
    QWidget* linkPreview() const { return m_link; }
    QWidget* audioPreview() const { return m_audio; }

Q_SIGNALS:
    void mediaRemoved(const QString& path);
    void videoOpened(const QString& path);
    void stickerRemoved();
    void fileRemoved();
    void inlineLinkRemoved(int index);
    void linkCleared();
    void audioToggled();
    void audioRemoved();

private:
    static void clear(QWidget* box);

    QWidget* m_media;
    QWidget* m_file;
    QWidget* m_link;
    QWidget* m_audio;
};

} // namespace halvio
