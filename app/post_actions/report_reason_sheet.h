#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QPlainTextEdit;
class QPushButton;

namespace halvio {

class LoadingSpinner;

// The sheet in which a reader reports a post: one of ten fixed reasons, free text for "other",
// and a send button. It writes nothing itself: the submit callback stores the report and
// answers whether it was stored; the sheet closes with true only then.
class ReportReasonSheet : public QWidget {
    Q_OBJECT
public:
    // reason key, trimmed details → stored
    using Submit = std::function<QCoro::Task<bool>(QString reason, QString details)>;

    struct Reason {
        QString key;
        QString label;
        QString glyph;
    };
    static const QList<Reason>& reasons();

    ReportReasonSheet(QString title, Submit submit, QWidget* parent = nullptr);

    QString selectedKey() const { return m_selected; }
    bool isSubmitting() const { return m_submitting; }
    void select(const QString& key);
    QPlainTextEdit* detailsField() const { return m_details; }
    QPushButton* sendButton() const { return m_send; }

    // Sends once; a second press while the first runs does nothing.
    QCoro::Task<> _submit();

    // Opens the sheet over the window of `context`; true once a report was stored, false when
    // the sheet was closed any other way.
    static QCoro::Task<bool> show(QWidget* context, QString title, Submit submit);

private:
    void refresh();

    Submit m_submit;
    QString m_selected;
    bool m_submitting = false;
    QButtonGroup* m_group;
    QPlainTextEdit* m_details;
    QPushButton* m_send;
    LoadingSpinner* m_spinner;
};

} // namespace halvio
