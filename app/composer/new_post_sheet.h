#pragma once

#include "app/composer/composer_post.h"
#include "app/composer/composer_services.h"
#include "app/composer/composer_sheet.h"
#include "app/composer/composer_tools.h"
#include "platform/ui/page_result.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace halvio {

class ComposerAttachmentsSection;
class ComposerAudienceSection;
class ComposerInstantPosts;
class ComposerPublishSection;
class ComposerPublisher;
class ComposerTextSection;

// The draft composer: a bottom sheet over the home feed that reopens the main draft, with its
// tools, background, attachments and a publish into the home feed (under the user's name or
// anonymously). The draft text is written on every change; the publish runs as a job of its
// own and the sheet does not close while it runs. The sheet is the header and the composition
// of its sections: the text, the attachments, the author and mentions, the publish step and
// the tools that publish at once; each owns its state.
class NewPostSheet : public ComposerSheet {
    Q_OBJECT
public:
    NewPostSheet(std::function<void()> onPosted, ComposerServices services,
                 QWidget* parent = nullptr);
    ~NewPostSheet() override;

    QCoro::Task<bool> _onCloseRequested() override;
    QCoro::Task<> _submit();
    // The background picker: a colour applied there drops the media and the link, after
    // a warning.
    QCoro::Task<> _showBackgroundPicker();

    QString text() const;
    void setText(const QString& text);
    // The content a publish would send now.
    ComposerPost currentPost() const;

    // The parts, for the screen and its tests.
    QPushButton* publishButton() const { return m_publish; }
    ComposerTools* tools() const { return m_tools; }
    ComposerTextSection* textSection() const { return m_textSection; }
    ComposerAttachmentsSection* attachments() const { return m_attachments; }
    ComposerAudienceSection* audience() const { return m_audience; }
    ComposerPublishSection* publishing() const { return m_publishing; }
    ComposerInstantPosts* instantPosts() const { return m_instantPosts; }

Q_SIGNALS:
    void publishStarted(halvio::ComposerPublisher* job);
    // A publish ended: the new post's id, or empty after a failure.
    void publishFinished(const QString& postId);
    // A tool that publishes at once ("story", "sticker", "voice") ended: the new row's id, or
    // empty after a failure or when nothing was published.
    void toolPublishFinished(const QString& tool, const QString& id);

private:
    void buildHeader(QVBoxLayout* layout);
    void onTool(ComposerTools::Tool tool);
    QCoro::Task<> openArticle();
    void refreshPosting();

    std::function<void()> m_onPosted;
    ComposerServices m_services;
    // The widget sections are built without a parent and join the sheet as the column is laid
    // out, so that the focus chain follows the column as before.
    ComposerTextSection* m_textSection;
    ComposerAttachmentsSection* m_attachments;
    ComposerAudienceSection* m_audience;
    ComposerPublishSection* m_publishing;
    ComposerInstantPosts* m_instantPosts;

    QPushButton* m_publish = nullptr;
    ComposerTools* m_tools = nullptr;
};

// Shows the draft composer as a bottom sheet over the window of `context`; `onPosted` runs
// after a publish from it.
PageResult openNewPostSheet(QWidget* context, std::function<void()> onPosted,
                            ComposerServices services);

} // namespace halvio
