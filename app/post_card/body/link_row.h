#pragma once

#include "app/core/safe_link.h"

#include <QFrame>
#include <QString>

class QLabel;

namespace halvio {

// One row standing in for an address written in a post's text: the address without its
// http(s) prefix in blue; a tap opens it through SafeLink, "لا يمكن فتح الرابط" when it can't.
class LinkRow : public QFrame {
    Q_OBJECT
public:
    explicit LinkRow(const QString& address, QWidget* parent = nullptr);

    QString address() const { return m_address; }
    QString label() const;
    // The label for an address: the first "http://" or "https://" at its start removed.
    static QString labelFor(const QString& address);

    void setLinkOpener(LinkOpenFunction opener) { m_opener = std::move(opener); }
    // What a tap does; true when the address was opened.
    bool openLink();

Q_SIGNALS:
    void opened(const QUrl& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_address;
    QLabel* m_label;
    LinkOpenFunction m_opener;
};

} // namespace halvio
