/*
 * Builds a fixed-size avatar as a stack: a fallback icon that is there from the start and, when an
 * address is given, a network picture that gives way to the icon if loading fails.
 */
#include "app/social_graph/suggestion_avatar.h"

#include "app/core/default_avatar.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/network_image.h"

#include <QLabel>
#include <QStackedLayout>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

QWidget* makeSuggestionAvatar(const QString& url, int diameter, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"suggestionAvatar"_s);
    box->setFixedSize(diameter, diameter);
    auto* stack = new QStackedLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget* icon = nullptr;
    const QPixmap fallback = defaultAvatarPixmap(diameter, box->devicePixelRatioF());
    if (!fallback.isNull()) {
        auto* label = new QLabel;
        label->setPixmap(fallback);
        icon = label;
    } else {
        // Without a default pixmap the icon takes two thirds of the diameter, at least 12: 32
        // gives 21.
        icon = new IconLabel(u"person"_s, std::max(12, diameter * 2 / 3), QColor(0x75, 0x75, 0x75));
    }
    icon->setObjectName(u"suggestionAvatarIcon"_s);
    // Added first, so it is the current layer when no picture follows.
    stack->addWidget(icon);
    if (!url.trimmed().isEmpty()) {
        auto* picture = new NetworkImage;
        picture->setCircle(true);
        picture->setFixedSize(diameter, diameter);
        picture->setUrl(QUrl(url));
        stack->addWidget(picture);
        stack->setCurrentWidget(picture);
        // Every state but Error keeps the picture in front. With box as context, the connection
        // ends together with the widgets it captures.
        QObject::connect(picture, &NetworkImage::stateChanged, box, [stack, icon, picture] {
            stack->setCurrentWidget(picture->state() == NetworkImage::State::Error
                                        ? static_cast<QWidget*>(icon)
                                        : static_cast<QWidget*>(picture));
        });
    }
    return box;
}

} // namespace halvio
