/*
 * Holds the posting mark, draws the upload bar and starts publish jobs. A job is created without a
 * parent, so it outlives the section and deletes itself when its run ends; the section only
 * listens to it. In both ways of publishing, the result handle is taken and publishStarted is sent
 * before the job starts, so listeners are connected before its first signal.
 */
#include "app/composer/composer_publish_section.h"

#include "app/media/upload_progress_bar.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ComposerPublishSection::ComposerPublishSection(ComposerPublisher::Services services,
                                               QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_uploadBar(new UploadProgressBar(0, QString(), QString(), [this] { hideUploadBar(); })) {
    m_uploadBar->setObjectName(u"composerUploadBar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_uploadBar);
    // The section is the bar: hidden, it takes no room in the sheet's column.
    hide();
}

void ComposerPublishSection::setPosting(bool posting) {
    // Set before the signal, so a slot that asks _isPosting gets the new value.
    m_isPosting = posting;
    Q_EMIT postingChanged(posting);
}

OneShot<QString> ComposerPublishSection::publish(ComposerPost post) {
    auto* job = new ComposerPublisher(m_services, std::move(post));
    // With this as the context, Qt drops the connection when the section is destroyed, and the job
    // runs on without a bar.
    connect(job, &ComposerPublisher::progressed, this,
            [this](double fraction, const QString& name, const QString& kind) {
                m_isUploading = true;
                m_uploadProgress = fraction;
                m_uploadFileName = name;
                m_uploadFileType = kind;
                showUpload(name, kind, fraction);
            });
    connect(job, &ComposerPublisher::uploadsFinished, this, [this] { hideUploadBar(); });
    const OneShot<QString> done = job->done();
    Q_EMIT publishStarted(job);
    job->start();
    return done;
}

QCoro::Task<QString>
ComposerPublishSection::publishAtOnce(ComposerPublisher::Services services, ComposerPost post,
                                      QPointer<ComposerPublishSection> announcer) {
    auto* job = new ComposerPublisher(services, std::move(post));
    const OneShot<QString> done = job->done();
    // The function is static and the announcer may be null, so a tool's publish does not depend on
    // the sheet.
    if (announcer)
        Q_EMIT announcer->publishStarted(job);
    job->start();
    co_return co_await done;
}

void ComposerPublishSection::showUpload(const QString& fileName, const QString& fileType,
                                        double fraction) {
    // Only the bar is updated here. The uploading fields are set by a job's progress signal, so a
    // story that calls this directly leaves _isUploading false.
    m_uploadBar->setFileName(fileName);
    m_uploadBar->setFileType(fileType);
    m_uploadBar->setProgress(fraction);
    show();
}

void ComposerPublishSection::setUploadProgress(double fraction) {
    m_uploadBar->setProgress(fraction);
}

void ComposerPublishSection::hideUploadBar() {
    m_isUploading = false;
    m_uploadProgress = 0;
    m_uploadFileName.reset();
    m_uploadFileType.reset();
    hide();
}

} // namespace halvio
