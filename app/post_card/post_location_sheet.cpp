/*
 * Builds a right-to-left sheet with two buttons and shows it over the card. Both handlers close
 * the sheet first and then act only if the card still exists, since the callbacks belong to its
 * side. The sheet is the receiver of both connections, so they end with it.
 */
#include "app/post_card/post_location_sheet.h"

#include "app/core/app_config.h"
#include "app/post_card/body/location_map_preview.h"
#include "app/post_card/post_card_labels.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

void PostLocationSheet::show(
    QWidget* card, const Post& post, std::function<bool(const QUrl&)> openUrl,
    std::function<void(const QString& locationId, const QString& title)> postsAt) {
    auto* sheet = new QWidget;
    sheet->setObjectName(u"locationSheet"_s);
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    // Buttons join the column in the order of the calls, so the map entry stands above the posts
    // entry.
    auto entry = [sheet, column](const QString& name, const QString& icon, const QString& text) {
        auto* button = new QPushButton(Icons::icon(icon, PostCardLabels::grey(), 20), text, sheet);
        button->setObjectName(name);
        button->setFlat(true);
        column->addWidget(button);
        return button;
    };
    // The sheet may still be open when the card is deleted; this pointer then turns null, where a
    // raw one would dangle.
    QPointer<QWidget> self(card);
    // The post is copied into the handler, because the reference passed to show() need not last
    // until the tap.
    QObject::connect(entry(u"openInMap"_s, u"map"_s, u"فتح في الخريطة"_s), &QPushButton::clicked,
                     sheet, [self, sheet, post, openUrl = std::move(openUrl)] {
                         closeSheet(sheet);
                         if (!self)
                             return;
                         // The map host comes from the app's configuration; a missing key gives an
                         // empty string here.
                         const QUrl url = LocationMapPreview::externalMapUrl(
                             post,
                             AppConfig::instance().raw.value(u"external_map_host"_s).toString());
                         // An invalid address never reaches openUrl, and it shows the same message
                         // as an address that openUrl refuses.
                         if (!url.isValid() || !openUrl(url))
                             showSnackBar(self, u"لا يمكن فتح الرابط"_s);
                     });
    QObject::connect(entry(u"postsAtPlace"_s, u"search"_s, u"عرض المنشورات في هذا المكان"_s),
                     &QPushButton::clicked, sheet,
                     [self, sheet, post, postsAt = std::move(postsAt)] {
                         closeSheet(sheet);
                         // Without a location id there is nothing to search by, so the tap just
                         // closes the sheet. A place with an id but no name is titled "الموقع".
                         if (self && post.locationId)
                             postsAt(*post.locationId, post.locationName.value_or(u"الموقع"_s));
                     });
    showBottomSheet(card, sheet);
}

} // namespace halvio
