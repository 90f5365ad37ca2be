#pragma once

#include "app/notifications/system_message.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class SystemMessagesService;

// The signed-in user's inbox of messages from the staff, newest first: a search, marking one
// message read by tapping it or all at once, and the picture or video of an official update
// through signed addresses, which are signed again before they run out while the page stays.
class SystemMessagesPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        SystemMessagesService* service = nullptr; // required
        // How long a signed media address is valid; it is signed again at nine tenths of it.
        int signedSeconds = 3600;
        // Plays a message's video; unset: the player is said not to be there.
        std::function<void(QWidget* from, QString url)> openVideo = {};
    };
    explicit SystemMessagesPage(Options options, QWidget* parent = nullptr);

    const QList<SystemMessage>& shownMessages() const { return m_shown; }
    int unreadCount() const;
    bool isLoading() const { return m_loading; }
    bool isSearching() const { return m_searchMode; }
    // The signed address currently used for bucket + "/" + path; empty before it is signed.
    QString signedAddress(const QString& key) const { return m_signed.value(key); }

    QCoro::Task<> _loadMessages();
    void _filterMessages(const QString& query);
    QCoro::Task<> _markAsRead(SystemMessage message);
    QCoro::Task<> _markAllAsRead();
    void toggleSearch();

    struct TypeLook {
        QString label;
        QString mark;
        QString icon; // the mark drawn from the icon font
        QColor colour;
    };
    static TypeLook typeLook(const QString& type);
    // The media of a message: its type ("image", "video") and address or path, and bucket.
    struct Media {
        QString type;
        QString address; // a full web address, or a path in `bucket`
        QString bucket;
        bool signedNeeded = false;
    };
    static std::optional<Media> mediaOf(const SystemMessage& message);

Q_SIGNALS:
    void shown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* _buildMessageBubble(const SystemMessage& message);
    QWidget* _buildMediaPreview(const SystemMessage& message);
    QCoro::Task<> _signedUrl(QString bucket, QString path);
    void renewSignatures();

    Options m_options;
    QList<SystemMessage> m_all;
    QList<SystemMessage> m_shown;
    bool m_loading = true;
    bool m_searchMode = false;
    QHash<QString, QString> m_signed; // bucket/path -> address
    QSet<QString> m_requested;        // keys asked for since the last renewal

    QLabel* m_subtitle;
    QToolButton* m_markAll;
    QLineEdit* m_search;
    QStackedWidget* m_body;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QVBoxLayout* m_list;
    QLabel* m_noResults;
};

} // namespace halvio
