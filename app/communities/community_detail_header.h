#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QTabBar;
class QVBoxLayout;
class QWidget;

namespace halvio {

class CommunityDetailModel;

// The first row of a community's page, built again whenever what it shows changes: the cover,
// the name, the counts line and the member pictures, the actions (join, invite, post, share,
// more), the description and the tabs with their counts.
class CommunityDetailHeader {
public:
    struct Handlers {
        std::function<void()> join;
        std::function<void()> invite;
        std::function<void()> write;
        std::function<void()> share;
        std::function<void()> more;
        std::function<void()> members;
        std::function<void(int tab)> chooseTab;
    };
    static constexpr int kCoverHeight = 160;

    CommunityDetailHeader(const CommunityDetailModel& model, Handlers handlers);

    // The row with `tab` chosen; `wide` leaves room for the larger floating avatar and
    // `joining` shows the join in progress. `tabs` receives the row's tab bar.
    QWidget* build(int tab, bool wide, bool joining, QPointer<QTabBar>& tabs) const;

private:
    QWidget* buildCover(QWidget* header) const;
    QWidget* buildMemberPictures(QWidget* parent) const;
    void addActions(QWidget* header, QVBoxLayout* column, bool joining) const;
    QString tabLabel(int tab) const;

    const CommunityDetailModel& m_model;
    Handlers m_on;
};

} // namespace halvio
