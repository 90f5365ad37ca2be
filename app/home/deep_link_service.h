#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace halvio {

// The process's source of application links: the link the program was started with and the
// links later starts hand over to this instance (see SingleInstance). The home shell listens.
class DeepLinkService : public QObject {
    Q_OBJECT

public:
    static constexpr auto kScheme = "halvio";

    // The two names the product's web site answers under: the primary one (setting "web_host",
    // "halvio.app" by default) and the same host under "www.".
    struct WebHosts {
        QString primary;
        QString alternative;
        static WebHosts fromSettings();
    };

    enum class Kind { None, AuthCallback, GroupInvite, Download };
    struct Link {
        Kind kind = Kind::None;
        QString token; // the invitation token of a GroupInvite
    };

    // Process-wide: the links the system hands to the program, before any root.
    static DeepLinkService& instance();

    // The first argument that is an application or web link; none when there is none.
    static std::optional<QUrl> linkFromArguments(const QStringList& args);

    // What a link asks for. Only the invitation forms join a group:
    //   halvio://group-invite/<token>       halvio://group-invite?token=<token>
    //   https://<web host>/group-invite/<token>   https://<web host>/group-invite?token=<token>
    // A "token" parameter on any other link is ignored.
    static Link classify(const QUrl& link, const WebHosts& hosts);
    static std::optional<QString> extractGroupInviteToken(const QUrl& link, const WebHosts& hosts);

    void setInitialLink(const std::optional<QUrl>& link) { m_initial = link; }
    std::optional<QUrl> initialLink() const { return m_initial; }
    // A link that reached the running program; listeners get it at once, and without one it
    // waits as the link the next listener asks for first.
    void deliver(const QUrl& link);

Q_SIGNALS:
    void linkReceived(const QUrl& link);

private:
    DeepLinkService() = default;
    std::optional<QUrl> m_initial;
};

} // namespace halvio
