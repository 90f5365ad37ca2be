#pragma once

#include "app/composer/composer_post.h"
#include "app/composer/composer_publisher.h"
#include "app/posts/post.h"
#include "app/publishing/composer_preview_panel.h"
#include "app/publishing/post_publish_options.h"
#include "app/publishing/publishing_rules.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace halvio {

class PostReadsApi;
class PublishingApi;
class SpacePostsService;
class UploadTracker;

// The main composer's publish: the job that uploads into the target's folder and makes the
// post by its route, the steps once the post exists (the attached file, the place) and the
// read of the published post. A retried publish of the same post sends the same key and
// reuses the files its earlier tries stored; the job outlives the sheet.
class SpacePostPublishing : public QObject {
    Q_OBJECT
public:
    struct Services {
        // The job's own (posts, media, uploads); the space route and the steps after are set
        // here.
        ComposerPublisher::Services job;
        PostReadsApi* reads = nullptr;
        PublishingApi* publishing = nullptr;
        SpacePostsService* spacePosts = nullptr;
        // The root's upload events, which the post cards show (null: none told).
        UploadTracker* uploadEvents = nullptr;
        std::function<QCoro::Task<std::optional<QString>>(QString name, double latitude,
                                                          double longitude)>
            createLocation;
        std::function<QCoro::Task<bool>(QString locationId, QString postId)> attachPostLocation;
        std::function<QCoro::Task<std::optional<Post>>(QString postId)> getPostWithLocation;
    };

    // What the sheet holds when its author publishes.
    struct Draft {
        // The text and the author's choices; the target and its uploads are filled here.
        ComposerPost post;
        QStringList media;
        // The recorded clip, when it is not one of the media.
        std::optional<QString> voice;
        std::optional<ComposerPreviewPanel::File> file;
        std::optional<QJsonObject> location;
        QString userId;
    };

    struct Outcome {
        // Empty after a failure.
        QString postId;
        std::exception_ptr failure;
        // As read back, else as the space posts service answered.
        std::optional<Post> published;
        // The read after the publish failed (the post is out).
        bool readFailed = false;
    };

    explicit SpacePostPublishing(Services services, QObject* parent = nullptr);

    QCoro::Task<Outcome> publish(Draft draft, PublishingRules::Target target,
                                 PostPublishOptions options);
    // The post is out: the next publish is another post.
    void forgetKey();

    const QString& key() const { return m_key; }
    // Warnings of the last publish (file, place), for the author.
    const QStringList& warnings() const { return m_warnings; }

Q_SIGNALS:
    void warned(const QString& text);
    void fileProgress(bool uploading, double progress);
    void fileStored(const QString& address);

private:
    QList<ComposerPost::Target::Upload> uploadsFor(const QString& folder, const QStringList& locals,
                                                   bool voiceLast) const;
    std::function<QCoro::Task<QStringList>(QString postId)>
    afterCreateSteps(const Draft& draft, PublishingRules::Route route);

    Services m_services;
    QString m_key;
    QString m_fingerprint;                                 // what the key was made for
    QHash<QString, QPair<QString, QString>> m_storedFiles; // local path -> storage path, address
    qint64 m_publishMs = 0;
    // The attached file's object and row, once stored for a post.
    QHash<QString, QString> m_fileStoredForPost; // post id -> address
    QStringList m_warnings;
};

} // namespace halvio
