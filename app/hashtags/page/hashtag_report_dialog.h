#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace halvio {

class HashtagsApi;

// The report of one hashtag: one of four reasons and optional details of at most 500
// characters. A repeat report is refused by the backend and told as such; the dialog then stays
// open with what was entered.
class HashtagReportDialog : public QWidget {
    Q_OBJECT
public:
    HashtagReportDialog(QWidget* screen, QString hashtag, HashtagsApi& api,
                        QWidget* parent = nullptr);

    static void show(QWidget* screen, const QString& hashtag, HashtagsApi& api);

    QString selectedReason() const;
    bool isSubmitting() const { return _submitting; }

    QCoro::Task<> _submitReport();

Q_SIGNALS:
    void submitted(bool ok);

private:
    void setSubmitting(bool submitting);

    QWidget* m_screen;
    QString m_hashtag;
    HashtagsApi& m_api;
    bool _submitting = false;
    QList<QRadioButton*> m_reasons;
    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace halvio
