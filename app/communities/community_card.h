#pragma once

#include "app/communities/community_hub_rules.h"
#include "app/communities/model/community.h"

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class ButtonSpinner;
class CommunityPill;
class NetworkImage;

// One community of the hub: picture, name, description, favourite heart, counters, the join or
// leave button and the folding preview of its newest posts. A tap opens the community.
class CommunityCard : public QFrame {
    Q_OBJECT
public:
    struct State {
        CommunityActivity activity;
        bool member = false;
        bool favorite = false;
        bool pending = false;
        bool busy = false;
        bool previewOpen = false;
        bool previewLoading = false;
        QList<CommunityPostPreview> previews;
        bool operator==(const State& other) const;
    };

    CommunityCard(Community community, State state, QWidget* parent = nullptr);

    const Community& community() const { return m_community; }
    void setState(const State& state);
    const State& state() const { return m_state; }

Q_SIGNALS:
    void openRequested();
    void membershipRequested();
    void favoriteRequested();
    void previewRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build();
    void applyState();
    void applyTheme();

    Community m_community;
    State m_state;
    QToolButton* m_heart = nullptr;
    CommunityPill* m_dayPill = nullptr;
    CommunityPill* m_weekPill = nullptr;
    QList<CommunityPill*> m_pills;
    QPushButton* m_join = nullptr;
    ButtonSpinner* m_joinSpinner = nullptr;
    // The look last given to the join button and heart: restyling costs, so only a change does.
    QString m_joinSheet;
    std::optional<bool> m_heartFilled;
    QPushButton* m_preview = nullptr;
    QWidget* m_previewBox = nullptr;
    QVBoxLayout* m_previewLines = nullptr;
};

} // namespace halvio
