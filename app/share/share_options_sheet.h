#pragma once

#include "app/communities/model/community.h"
#include "app/posts/post.h"
#include "app/share/share_services.h"
#include "app/share/simple_space.h"
#include "app/social_graph/picker_user.h"
#include "platform/ui/page_result.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

// The sheet a post card opens from its share action: into one of the user's communities or
// spaces (each through a picker opened over this sheet), to another user in a direct chat, as
// a re-share in the feed, to other applications, or as a copied link. The places the pickers
// offer are loaded in the background as the sheet opens.
class ShareOptionsSheet : public QWidget {
    Q_OBJECT
public:
    ShareOptionsSheet(Post post, ShareServices services, QWidget* parent = nullptr);

    QCoro::Task<> _loadUserCommunitiesAndSpaces();
    void _showCommunitySelection();
    void _showSpaceSelection();
    QCoro::Task<> _showMessageSelection();
    void _shareInternalPost();
    void _shareExternalPost();
    void _copyPostLink();
    QCoro::Task<> _shareInCommunity(Community community);
    QCoro::Task<> _shareInSpace(SimpleSpace space);
    QCoro::Task<> _sendToUser(PickerUser user);

    bool isLoading() const { return m_loading; }
    const QList<Community>& communities() const { return m_communities; }
    const QList<SimpleSpace>& spaces() const { return m_spaces; }
    // The picker open over this sheet, if any.
    QWidget* picker() const { return m_picker; }
    const Post& post() const { return m_post; }

Q_SIGNALS:
    // A share or send from a picker ended: true when it succeeded.
    void pickerActionFinished(bool ok);

private:
    QWidget* buildPicker(const QString& objectName, const QString& title);
    QWidget* _buildShareOption(const QString& name, const QString& glyph, const QString& asset,
                               const QString& title, const QString& subtitle);
    QWidget* _buildCommunityTile(const Community& community);
    QWidget* _buildSpaceTile(const SimpleSpace& space);
    QWidget* _buildUserTile(const PickerUser& user);
    void openPicker(QWidget* picker);
    // Closes the picker and this sheet, then says `message` on the window.
    void finishShared(const QString& message);
    // A picker's share, one at a time: `share` runs for the post; a success closes the sheets
    // telling `done`, a failure tells `failure` (followed by the error's text with `withReason`).
    using ShareStep = std::function<QCoro::Task<>(ShareApi* api, QString postId)>;
    QCoro::Task<> shareTo(ShareStep share, QString what, QString done, QString failure,
                          bool withReason);
    void showNoCommunities();
    void say(const QString& text, QRgb color);

    Post m_post;
    ShareServices m_services;
    bool m_loading = true;
    bool m_busy = false;
    QList<Community> m_communities;
    QList<SimpleSpace> m_spaces;
    QPointer<QWidget> m_picker;
    QVBoxLayout* m_pickerRows = nullptr;
};

// Shows the sheet for `post` over the window of `context`, at full height at most.
PageResult openShareOptionsSheet(QWidget* context, const Post& post, ShareServices services);

} // namespace halvio
