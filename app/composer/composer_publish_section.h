#pragma once

#include "app/composer/composer_post.h"
#include "app/composer/composer_publisher.h"
#include "platform/async/one_shot.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace halvio {

class UploadProgressBar;

// The publish step of the composer: whether a publish runs now (the tools that publish at once
// and the closing wait for it), the bar of its uploads over the text, and the publish jobs,
// which run to their end when the sheet is gone.
class ComposerPublishSection : public QWidget {
    Q_OBJECT
public:
    explicit ComposerPublishSection(ComposerPublisher::Services services,
                                    QWidget* parent = nullptr);

    bool _isPosting() const { return m_isPosting; }
    void setPosting(bool posting);
    bool _isUploading() const { return m_isUploading; }
    double _uploadProgress() const { return m_uploadProgress; }
    const ComposerPublisher::Services& services() const { return m_services; }

    // Starts the job of the composer's post, its uploads shown in the bar: the new post's id,
    // or the failure that stopped it.
    OneShot<QString> publish(ComposerPost post);
    // The job of a tool that publishes at once; `announcer` (may be gone) tells of its start.
    static QCoro::Task<QString> publishAtOnce(ComposerPublisher::Services services,
                                              ComposerPost post,
                                              QPointer<ComposerPublishSection> announcer);

    // The bar shows one file going up.
    void showUpload(const QString& fileName, const QString& fileType, double fraction);
    void setUploadProgress(double fraction);
    void hideUploadBar();

Q_SIGNALS:
    void postingChanged(bool posting);
    void publishStarted(halvio::ComposerPublisher* job);

private:
    ComposerPublisher::Services m_services;
    bool m_isPosting = false;
    bool m_isUploading = false;
    double m_uploadProgress = 0;
    std::optional<QString> m_uploadFileName;
    std::optional<QString> m_uploadFileType;
    UploadProgressBar* m_uploadBar;
};

} // namespace halvio
