#pragma once

#include "app/publishing/post_publish_options.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace halvio {

// The last page before a post goes out: who may comment, who may see it, whether it goes into
// one of the user's spaces or communities, and whether it is AI-made. "نشر الآن" closes it with
// a PostPublishOptions; leaving it otherwise gives nothing.
class PostSettingsScreen : public QWidget {
    Q_OBJECT
public:
    // id and name of a space or community the user may publish into.
    using Targets = QList<QPair<QString, QString>>;
    struct Services {
        std::function<QCoro::Task<Targets>()> getUserSpaces;
        std::function<QCoro::Task<Targets>()> getUserCommunities;
    };

    PostSettingsScreen(QString commentPermission, QString postVisibility,
                       std::optional<QString> spaceId, std::optional<QString> communityId,
                       Services services, QWidget* parent = nullptr);

    void _togglePublishToSpace(bool on);
    void _togglePublishToCommunity(bool on);
    void _publishNow();
    // The result "نشر الآن" would give now, or the notice that keeps the page open.
    std::optional<PostPublishOptions> result(QString* notice = nullptr) const;

    QComboBox* commentBox() const { return m_comment; }
    QComboBox* visibilityBox() const { return m_visibility; }
    QComboBox* spaceBox() const { return m_spaceBox; }
    QComboBox* communityBox() const { return m_communityBox; }
    QCheckBox* spaceSwitch() const { return m_spaceSwitch; }
    QCheckBox* communitySwitch() const { return m_communitySwitch; }
    QCheckBox* aiSwitch() const { return m_ai; }
    bool listsLoaded() const { return m_spacesLoaded && m_communitiesLoaded; }

Q_SIGNALS:
    void listsChanged();

private:
    QCoro::Task<> loadSpaces();
    QCoro::Task<> loadCommunities();
    void refresh();
    static void fill(QComboBox* box, const Targets& targets);

    const std::optional<QString> m_fixedSpace;
    const std::optional<QString> m_fixedCommunity;
    Services m_services;
    QString m_commentPermission;
    QString m_visibility_;
    bool m_isAi = false;
    bool m_toSpace = false;
    bool m_toCommunity = false;
    std::optional<QString> m_chosenSpace;
    std::optional<QString> m_chosenCommunity;
    Targets m_spaces;
    Targets m_communities;
    bool m_spacesLoaded = false;
    bool m_communitiesLoaded = false;

    QComboBox* m_comment = nullptr;
    QComboBox* m_visibility = nullptr;
    QCheckBox* m_spaceSwitch = nullptr;
    QLabel* m_spaceSubtitle = nullptr;
    QComboBox* m_spaceBox = nullptr;
    QCheckBox* m_communitySwitch = nullptr;
    QLabel* m_communitySubtitle = nullptr;
    QComboBox* m_communityBox = nullptr;
    QCheckBox* m_ai = nullptr;
};

} // namespace halvio
