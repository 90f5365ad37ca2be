#pragma once

#include "app/core/safe_link.h"

#include <QFrame>
#include <QJsonObject>
#include <QString>
#include <optional>

class QLabel;

namespace halvio {

class CachedImage;

// The link card of a post, from its stored link meta (nothing is fetched): preview picture,
// title, description and address. A label chosen by the author is drawn in blue with the real
// host under it; a tap opens the address through SafeLink and says nothing when it can't.
class LinkPreview : public QFrame {
    Q_OBJECT
public:
    LinkPreview(const QString& url, const std::optional<QJsonObject>& meta,
                QWidget* parent = nullptr);

    QString titleText() const;
    QString descriptionText() const; // empty when hidden
    QString addressText() const;     // the address line, or the real host under a label
    bool hasLabel() const { return m_hasLabel; }
    CachedImage* image() const { return m_image; }

    void setLinkOpener(LinkOpenFunction opener) { m_opener = std::move(opener); }
    bool openLink();

Q_SIGNALS:
    void opened(const QUrl& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_url;
    bool m_hasLabel = false;
    QLabel* m_title;
    QLabel* m_description;
    QLabel* m_address;
    CachedImage* m_image = nullptr;
    LinkOpenFunction m_opener;
};

} // namespace halvio
