#pragma once

#include "app/badges/level_counts.h"
#include "app/badges/user_level_system.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace halvio {

class AwardsApi;
class ScaleInEffect;

// How levels work, for one user: the current level with the way to the next, and all eight as
// cards marked current, reached or locked; a card opens its requirements and tips. Counts that
// cannot be read show as an error with a retry, never as made-up numbers.
class UserLevelsOverviewPage : public QWidget {
    Q_OBJECT
public:
    UserLevelsOverviewPage(QString userId, AwardsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<UserLevel> currentLevel() const { return m_level; }
    std::optional<LevelCounts::Counts> stats() const { return m_stats; }
    bool _isLevelUnlocked(UserLevel level) const;
    // The percent shown towards the next level ("50%"); empty at the top or before a load.
    QString progressText() const;
    static QStringList _getTipsForLevel(UserLevel level, bool isCurrent, bool unlocked);
    // Opens the sheet of a level; returns its content.
    QWidget* _showLevelDetails(UserLevel level);

    QCoro::Task<> _loadUserStats();

    // The entrance: one run of kEntranceMs from the page's creation; card `index` (0 for the
    // first level) grows from nothing over [0.1 index, 0.5 + 0.1 index] of it (capped at the
    // end), easing out past its size before it settles. Its size at `progress` of the run.
    static constexpr int kEntranceMs = 1500;
    static double cardScale(int index, double progress);
    // Whether the entrance is still running; cards built after it are drawn whole at once.
    bool isEntering() const;

Q_SIGNALS:
    void loaded();

private:
    void showLoaded();
    QWidget* _buildLoadingSkeleton();
    QWidget* _buildErrorView();
    QWidget* _buildCurrentLevelHeader(QWidget* parent);
    QWidget* _buildProgressBar(QWidget* parent);
    QWidget* _buildLevelsGrid(QWidget* parent);
    QWidget* _buildLevelCard(UserLevel level, QWidget* parent);
    QWidget* _buildRequirementsSection(UserLevel level, QWidget* parent);
    QWidget* _buildRequirementItem(const QString& icon, const QString& label, qint64 minimum,
                                   qint64 current, QWidget* parent);
    QWidget* _buildTipsSection(UserLevel level, QWidget* parent);

    QString m_userId;
    AwardsApi& m_api;
    bool m_loading = true;
    std::optional<LevelCounts::Counts> m_stats;
    std::optional<UserLevel> m_level;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QVariantAnimation* m_entrance = nullptr;
    // The entrance effect of each level card shown while it runs, by level index.
    QList<QPointer<ScaleInEffect>> m_cardEffects;
};

} // namespace halvio
