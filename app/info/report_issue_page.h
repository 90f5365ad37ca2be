#pragma once

#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace halvio {

class MessagesService;
class SettingsApi;
class SupportField;

// The public problem report: a category, a title, a description, an optional link, a
// priority and the choice to send anonymously. It reaches the inbox under "report", without
// an e-mail; a confirmed report closes the screen.
class ReportIssuePage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Category {
        QString title;
        QString description;
        QString icon;
    };
    static const QList<Category>& categories();
    static const QString anonymousName; // "مجهول"

    struct Options {
        SettingsApi* settings = nullptr;     // required: the root's
        MessagesService* messages = nullptr; // required: the root's
    };
    explicit ReportIssuePage(Options options, QWidget* parent = nullptr);
    ~ReportIssuePage() override;

    SupportField* titleField() const { return m_title; }
    SupportField* descriptionField() const { return m_description; }
    SupportField* linkField() const { return m_link; }
    QComboBox* priorityBox() const { return m_priority; }
    QCheckBox* anonymousBox() const { return m_anonymous; }
    QPushButton* sendButton() const { return m_send; }
    QString selectedCategory() const { return m_category; }
    void selectCategory(int index);

    QCoro::Task<> _submitReport();

private:
    QCoro::Task<QString> senderName();

    Options m_options;
    MessagesService& m_messages;
    QString m_category;
    QList<QPushButton*> m_tiles;
    SupportField* m_title;
    SupportField* m_description;
    SupportField* m_link;
    QComboBox* m_priority;
    QCheckBox* m_anonymous;
    QPushButton* m_send;
};

} // namespace halvio
