#pragma once

// One member of a chat on a client of their own, with the conversation screen's hooks over that
// client: shared by the tests of the conversation screen.
#include "app/chats/chat_page.h"
#include "app/chats/chat_theme_service.h"
#include "app/chats/chats_api.h"
#include "app/core/app_theme.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

namespace halvio::test {

using namespace Qt::StringLiterals;

inline QCoro::Task<bool> rowExists(supabase::SupabaseClient* client, QString blocker,
                                   QString blocked) {
    auto query = client->from(u"blocks"_s)
                     .select(u"id"_s)
                     .eq(u"blocker_id"_s, blocker)
                     .eq(u"blocked_user_id"_s, blocked);
    const auto answer = co_await query.execute();
    co_return !answer.data.toArray().isEmpty();
}

// As the application asks: a question that got no answer throws.
inline QCoro::Task<bool> mayMessage(supabase::SupabaseClient* client, QString userId) {
    const supabase::RpcArguments args{{u"p_recipient_id"_s, userId}};
    auto call = client->rpc(u"can_message_user"_s, args);
    const auto answer = co_await call.execute();
    co_return answer.data.toBool();
}

// One member of a chat on a client of their own, with the page's hooks over that client.
struct Side {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<ChatsApi> api;
    std::unique_ptr<ChatThemeService> themes;
    std::unique_ptr<QWidget> window;
    QPointer<ChatPage> page;
    // More of the screen's hooks, set before open().
    std::function<void(ChatPage::Options&)> extra;
    bool letWrite = false; // the page's own check says yes; the backend still decides
    int sent = 0, received = 0;

    // `network`, when given, carries the client's requests (a test's cut connection).
    Side(const BackendHarness& harness, const QString& tag,
         QNetworkAccessManager* network = nullptr) {
        if (network) {
            supabase::SupabaseClientOptions clientOptions = harness.clientOptions();
            clientOptions.networkAccessManager = network;
            auto client = harness.makeClient(clientOptions);
            const BackendHarness::User made = harness.createUser(tag);
            QString failure = signInClient(*client, made);
            user = std::make_unique<SignedInClient>(made, std::move(client), std::move(failure));
        } else {
            user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        }
        api = std::make_unique<ChatsApi>(user->client(), nullptr);
        themes = std::make_unique<ChatThemeService>(*api);
    }
    ~Side() {
        delete page;
        window.reset();
        if (user)
            user->settle();
    }
    const QString& id() const { return user->userId(); }

    ChatPage::Options options() {
        ChatPage::Options o;
        o.api = api.get();
        o.themes = themes.get();
        supabase::SupabaseClient* client = &user->client();
        const QString me = id();
        o.canMessageUser = [this, client](QString other) -> QCoro::Task<bool> {
            if (letWrite)
                co_return true;
            co_return co_await mayMessage(client, other);
        };
        o.isBlockedByCurrentUser = [client, me](QString other) {
            return rowExists(client, me, other);
        };
        o.isBlockedByOtherUser = [client, me](QString other) {
            return rowExists(client, other, me);
        };
        o.playSentSound = [this] { ++sent; };
        o.playReceivedSound = [this] { ++received; };
        if (extra)
            extra(o);
        return o;
    }
    ChatPage* open(const QString& chatId, const QString& otherId, const QString& otherName,
                   int width = 500) {
        delete page;
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 800);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new ChatPage(chatId, otherId, otherName, QString(), options(), window.get());
        layout->addWidget(page);
        window->show();
        return page;
    }
    int countOf(const QString& content) const {
        int n = 0;
        for (const Message& m : page->messages())
            n += m.content == content ? 1 : 0;
        return n;
    }
    std::optional<Message> find(const QString& content) const {
        for (const Message& m : page->messages())
            if (m.content == content && !m.isPending())
                return m;
        return std::nullopt;
    }
    int bottom() const { return page->findChild<QStackedWidget*>(u"chatBottom"_s)->currentIndex(); }
    QString snack() const {
        SnackBar* bar = currentSnackBar(window.get());
        return bar ? bar->text() : QString();
    }
    void type(const QString& text) {
        auto* input = page->findChild<QLineEdit*>(u"chatInput"_s);
        input->setFocus();
        // As typed: a key event carrying the text (the test's key tables know no Arabic).
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(input, &press);
    }
    void send() {
        auto* input = page->findChild<QLineEdit*>(u"chatInput"_s);
        QTest::keyClick(input, Qt::Key_Return);
    }
    QString input() const { return page->findChild<QLineEdit*>(u"chatInput"_s)->text(); }
};

// `count` texts "رسالة <i>" stored straight into the chat, a second apart from `start`, the odd
// ones from `odd` and the even ones from `even`; false when the backend refused them.
inline bool seedTexts(const BackendHarness& harness, const QString& chatId, const QString& odd,
                      const QString& even, int count, const QDateTime& start) {
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{u"chat_id"_s, chatId},
                                {u"sender_id"_s, i % 2 ? odd : even},
                                {u"content"_s, QString(u"رسالة "_s + QString::number(i))},
                                {u"created_at"_s, start.addSecs(i).toString(Qt::ISODateWithMs)}});
    return harness.adminRest("POST", u"/rest/v1/messages"_s, rows).isArray();
}

// Screenshots of the window at 500, 900 and 1400 pixels (or `widths`), light and dark.
inline void shootChat(QWidget* w, const QString& name,
                      const QList<int>& widths = {500, 900, 1400}) {
    clearSnackBars(w);
    for (int width : widths) {
        w->resize(width, w->height());
        for (bool dark : {false, true}) {
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            saveScreenshot(w, u"%1_%2%3"_s.arg(name).arg(width).arg(dark ? u"_dark"_s : QString()));
        }
    }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

} // namespace halvio::test
