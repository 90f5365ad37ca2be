#pragma once

#include "app/settings/messages_service.h"
#include "app/settings/settings_page_frame.h"
#include "app/settings/space_message.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QStackedWidget;

namespace halvio {

class LazyList;
class SettingsApi;

// The administrator's inbox of support messages, one form at a time. It asks the backend
// whether the user is an administrator before it reads anything; opening a message marks it
// read and shows its whole text.
class HalvioMessagesDashboardPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        SettingsApi* settings = nullptr;     // required: the root's
        MessagesService* messages = nullptr; // required: the root's
        // The clock of the dates shown (local now when empty).
        std::function<QDateTime()> now;
    };
    explicit HalvioMessagesDashboardPage(Options options, QWidget* parent = nullptr);
    ~HalvioMessagesDashboardPage() override;

    bool isAuthorised() const { return m_authorised; }
    bool isLoadingView() const { return m_loading; }
    QString selectedKey() const { return m_selected; }
    const QList<SpaceMessage>& messages() const { return m_messages; }
    LazyList* list() const { return m_list; }
    // The text shown instead of the list ("لا توجد رسائل" or the refusal); empty under a list.
    QString placeholderText() const;

    QCoro::Task<> _verifyAndLoad();
    QCoro::Task<> _loadMessages();
    // A chip chosen: its group becomes the selected one and loads.
    void selectGroup(const QString& key);
    QCoro::Task<> _openMessage(SpaceMessage message);

Q_SIGNALS:
    // A load finished and its list is shown.
    void loaded();

private:
    void showView();
    void showFullMessage(const SpaceMessage& message, const QString& shownName);

    Options m_options;
    MessagesService& m_service;
    bool m_loading = true;
    bool m_authorised = false;
    QString m_selected = QStringLiteral("contact");
    QList<SpaceMessage> m_messages;
    QHash<QString, MessagesService::SenderProfile> m_profiles;
    Generation m_loads;
    QButtonGroup* m_chips;
    QWidget* m_chipRow;
    QWidget* m_chipScroll;
    QStackedWidget* m_stack;
    LazyList* m_list;
    QLabel* m_placeholder;
};

} // namespace halvio
