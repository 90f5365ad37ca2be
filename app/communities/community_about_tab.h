#pragma once

#include <functional>

class QJsonObject;
class QWidget;

namespace halvio {

class CommunityDetailModel;

// The about tab of a community's page: its id to copy, who owns it, the description, the
// category and the day it was made, and the members' preview with their ids to copy.
class CommunityAboutTab {
public:
    // The tab's row; `showMembers` opens the full members list.
    static QWidget* build(const CommunityDetailModel& model, std::function<void()> showMembers);

private:
    static QWidget* buildMember(const QJsonObject& member, QWidget* parent);
};

} // namespace halvio
