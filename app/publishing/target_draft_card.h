#pragma once

#include "app/publishing/publishing_rules.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace halvio {

class Box;

// The card of a space or community page that shows the composer draft saved for that target
// by the signed-in user, continues it in the composer or deletes it. Without a draft it takes
// no room. The space and community cards differ only in their words, icon, colours and keys.
class TargetDraftCard : public QWidget {
    Q_OBJECT
public:
    struct Services {
        Box* box = nullptr;
        std::function<QString()> userId;
        // The composer for this target over `context`; `onPublished` runs after a publish.
        std::function<void(QWidget* context, QString id, QString name,
                           std::function<void()> onPublished)>
            openComposer;
        std::function<QDateTime()> now;
    };
    struct Draft {
        QString text;
        std::optional<QString> timestamp;
        QString name;
        QString key;
    };

    void _loadDraft();
    void _openDraft();
    void _deleteDraft();
    QString _formatTimestamp(const std::optional<QString>& timestamp) const;
    const std::optional<Draft>& draft() const { return m_draft; }

protected:
    struct Look {
        PublishingRules::Route route;
        QString icon;
        QString title;
        QString deletedNotice;
        QRgb accent;
        QRgb tint;
    };
    TargetDraftCard(Look look, QString id, QString name, std::function<void()> onPublished,
                    Services services, QWidget* parent);

private:
    void rebuild();

    Look m_look;
    QString m_id;
    QString m_name;
    std::function<void()> m_onPublished;
    Services m_services;
    std::optional<Draft> m_draft;
    QWidget* m_card = nullptr;
};

} // namespace halvio
