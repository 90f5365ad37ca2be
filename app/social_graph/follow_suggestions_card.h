#pragma once

#include "app/social_graph/directory_user.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace halvio {

class FollowRequestService;
class SocialGraphApi;
class SuggestionTile;

// "أشخاص قد تعرفهم": a strip of people to follow that the feed places between its items. It
// loads once when made; people can be followed, dismissed (remembered for this user, with
// undo) or opened; the strip ends with a way to the users directory, and the header's chip
// opens a sheet with every suggestion. Closing it empties it and tells the host.
class FollowSuggestionsCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int kStripHeight = 320;

    struct Options {
        SocialGraphApi* api = nullptr;           // required: the root's
        FollowRequestService* follows = nullptr; // required: the root's
        std::function<void()> playFollowSound;   // unset: the process's sounds
        // Puts a loaded list in random order; unset: a uniform shuffle.
        std::function<void(QList<DirectoryUser>&)> shuffle;
        QDateTime now; // invalid: the clock's
    };

    FollowSuggestionsCard(std::function<void()> onClose, Options options,
                          QWidget* parent = nullptr);

    const QList<DirectoryUser>& suggestions() const { return m_suggestions; }
    bool isLoaded() const { return m_loaded; }
    // False once the close button was pressed: the card then shows nothing.
    bool isCardVisible() const { return m_visible; }
    const QSet<QString>& inFlightIds() const { return m_inFlight; }
    const QSet<QString>& followedIds() const { return m_followed; }
    // The tile of that person, or null.
    SuggestionTile* tile(const QString& userId) const { return m_tiles.value(userId); }

    // Opens the sheet with every suggestion over the current screen.
    void showAllSuggestionsModal();
    // What the sheet's buttons do; the strip and the sheet both show the result at once.
    void followFromSheet(const QString& userId);
    void dismissFromSheet(const QString& userId);
    // A tapped person: profileRequested when something listens, else the profile itself.
    void openProfile(const QString& userId, const QString& name);

Q_SIGNALS:
    void suggestionsChanged();
    void profileRequested(const QString& userId, const QString& name);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _followFromSheet(QString userId);
    void dismissTile(const QString& userId);
    void _persistDismiss(const QString& userId);
    void undoDismiss(const DirectoryUser& entry, qsizetype position);
    void close();
    void rebuild();
    void rebuildHeader();
    void rebuildStrip();
    SuggestionTile* makeTile(const DirectoryUser& entry);
    SocialGraphApi& api() const;
    QDateTime now() const;

    std::function<void()> m_onClose;
    Options m_options;
    QList<DirectoryUser> m_suggestions;
    bool m_visible = true;
    bool m_loaded = false;
    QSet<QString> m_inFlight;
    QSet<QString> m_followed;

    QHBoxLayout* m_headerAvatars = nullptr;
    QPushButton* m_moreChip = nullptr;
    QLabel* m_headerText = nullptr;
    QWidget* m_titleRow = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_strip = nullptr;
    QWidget* m_viewAll = nullptr;
    QList<QWidget*> m_placeholders;
    QHash<QString, SuggestionTile*> m_tiles;
};

} // namespace halvio
