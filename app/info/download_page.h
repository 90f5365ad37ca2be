#pragma once

#include "app/info/support_contacts.h"
#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

class QPushButton;
class QScrollArea;

namespace halvio {

class InfoApi;
class PreferenceStore;

// The public page of the Android package: share it, look through screenshots, read what the
// app offers, and download; each press of the main button counts one download.
class DownloadPage : public SettingsPageFrame {
    Q_OBJECT
public:
    static const QString versionLabel; // "3.77.0"
    static const QString countKey;     // preference "download_count"
    static const QStringList& features();
    static int screenshotCount();
    // The pager's index for a fractional page position: halves round away from zero.
    static int indexForPosition(qreal position);

    struct Options {
        InfoApi* api = nullptr;                 // required: the root's
        PreferenceStore* preferences = nullptr; // null: the process's store
        SupportContacts::Opener openLink = SupportContacts::openWithSystem;
        // The system share sheet (the mail composer here); null: through openLink.
        std::function<void(const QString& subject, const QString& text)> shareText;
        QString downloadLink; // empty: the settings file's "apk_url"
    };
    explicit DownloadPage(Options options, QWidget* parent = nullptr);
    ~DownloadPage() override;

    QString downloadLink() const { return m_link; }
    int currentIndex() const { return m_index; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* barDownloadButton() const { return m_barDownload; }
    QPushButton* shareButton() const { return m_share; }

    QCoro::Task<> _loadDownloadCount();
    QCoro::Task<> _handleDownloadPressed();
    QCoro::Task<> _incrementDownloadCount();
    QCoro::Task<> _launch();
    void _showShareSheet();
    void _shareToWhatsApp();
    void _shareGeneric();
    void _copyToClipboard();
    void _openUrl(const QUrl& url);
    void _openFullscreen(int index);

    // The share addresses (settings "share_whatsapp_url", "share_facebook_url",
    // "share_telegram_url" with their own paths and query keys).
    QUrl whatsAppUrl() const;
    QUrl facebookUrl() const;
    QUrl telegramUrl() const;

Q_SIGNALS:
    void countStored(qint64 count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PreferenceStore& preferences() const;
    void setIndex(int index);
    void layoutShots();
    bool opens(const QUrl& url);

    Options m_options;
    QString m_link;
    int m_index = 0;
    QScrollArea* m_shots;
    QList<QWidget*> m_shotCards;
    QList<QWidget*> m_dots;
    QPushButton* m_download;
    QPushButton* m_barDownload;
    QPushButton* m_share;
};

} // namespace halvio
