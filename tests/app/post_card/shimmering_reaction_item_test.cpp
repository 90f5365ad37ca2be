// The tiles of the card's reaction strip: their size, fill by place, picture, the shine's
// opacity across the tile and what a tap on the tile or its margins reports.
#include "app/core/app_theme.h"
#include "app/post_card/animated_reaction_picker.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/shimmering_reaction_item.h"
#include "platform/ui/lottie_view.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ReactionType;
using halvio::ShimmeringReactionItem;

namespace {

// What the widget itself draws, over nothing (a grab would add the window's background).
QImage shimmerOwnPixels(QWidget* widget) {
    // The image has a device pixel ratio of 1, so a pixel in it has the same coordinates as the
    // point in the widget, whatever the screen's scaling.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this fill the alpha values the tests read would
    // mean nothing.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which render() would otherwise
    // include. Child widgets are still drawn, so a test that wants the bare tile has to hide
    // whatever lies over it.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// The numbers here come from one geometry: a 64 by 64 tile inside an item 68 wide, with a margin
// of 2 on the left and right. The shine rows and rendered pixels use tile coordinates, while the
// taps use item coordinates, so tile x 32 is item x 34.
class ShimmeringReactionItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shineOpacity_data() {
        QTest::addColumn<qreal>("v");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("v 0: nothing anywhere") << 0.0 << QPointF(64, 64) << 0.0;
        // The rows depend on x + y: (64, 32) and (32, 64) both add up to 96 and give 0.35. At sums
        // of 64 and 128, 32 to either side, half of that is left, 0.175. At v 1 the value grows
        // towards the corner, from 0 at sum 64 through 0.35 at 96 to 0.7 at 128.
        QTest::newRow("v 0.5: brightest line, right edge") << 0.5 << QPointF(64, 32) << 0.35;
        QTest::newRow("v 0.5: brightest line, bottom edge") << 0.5 << QPointF(32, 64) << 0.35;
        QTest::newRow("v 0.5: anti-diagonal") << 0.5 << QPointF(64, 0) << 0.175;
        QTest::newRow("v 0.5: bottom-right corner") << 0.5 << QPointF(64, 64) << 0.175;
        QTest::newRow("v 0.5: top-left quarter") << 0.5 << QPointF(16, 16) << 0.0;
        QTest::newRow("v 1: bottom-right corner") << 1.0 << QPointF(64, 64) << 0.7;
        QTest::newRow("v 1: x + y = 96") << 1.0 << QPointF(48, 48) << 0.35;
        QTest::newRow("v 1: on the anti-diagonal") << 1.0 << QPointF(32, 32) << 0.0;
    }
    void shineOpacity() {
        QFETCH(qreal, v);
        QFETCH(QPointF, at);
        QFETCH(qreal, opacity);
        // An absolute tolerance is used because several rows expect exactly 0, where a relative
        // comparison such as qFuzzyCompare does not work.
        QVERIFY(qAbs(ShimmeringReactionItem::shineOpacity(at.x(), at.y(), v) - opacity) < 1e-9);

        // The drawn shine follows the same rule (inside the tile's rounded outline).
        ShimmeringReactionItem item(ReactionType::Like, 2);
        item.setShimmer(v);
        QWidget* shine = item.findChild<QWidget*>(u"reactionShine"_s);
        QVERIFY(shine);
        const QImage image = shimmerOwnPixels(shine);
        // Clamping to 20..43 keeps the sampled pixel away from the rounded corners and inside the
        // image, whose last index is 63. The row at (64, 64) is sampled at (43, 43), the one at
        // (16, 16) at (20, 20).
        const int x = std::clamp(int(at.x()), 20, 43), y = std::clamp(int(at.y()), 20, 43);
        // The expectation is worked out again for the clamped pixel, since the row's opacity
        // belongs to another point. Adding 0.5 takes the pixel's centre: pixel (43, 43) stands for
        // x + y = 87.
        const qreal expected = ShimmeringReactionItem::shineOpacity(x + 0.5, y + 0.5, v);
        // Painting rounds alpha to 8 bits, so the match is loose: 0.03 is a little under 8 steps
        // of 255.
        QVERIFY2(qAbs(image.pixelColor(x, y).alphaF() - expected) < 0.03,
                 qPrintable(u"%1 at %2,%3"_s.arg(image.pixelColor(x, y).alphaF()).arg(x).arg(y)));
    }

    void fillSizeAndPicture_data() {
        QTest::addColumn<ReactionType>("kind");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("animated");
        QTest::newRow("place 0") << ReactionType::Wow << 0 << true << true;
        QTest::newRow("place 1") << ReactionType::Dislike << 1 << true << true;
        QTest::newRow("place 2, gradient") << ReactionType::Like << 2 << false << true;
        // Place 5 shows that the gradient is not special to place 2, and that a borrowed animation
        // still counts as animated.
        QTest::newRow("celebrate plays the like animation")
            << ReactionType::Celebrate << 5 << false << true;
        QTest::newRow("none: the like still") << ReactionType::None << 3 << false << false;
    }
    void fillSizeAndPicture() {
        QFETCH(ReactionType, kind);
        QFETCH(int, place);
        QFETCH(bool, flat);
        QFETCH(bool, animated);
        ShimmeringReactionItem item(kind, place);
        QCOMPARE(item.size(), QSize(68, 64));
        // An invalid QColor is how flatFill says that a place has no flat fill and gets the
        // gradient instead.
        QCOMPARE(ShimmeringReactionItem::flatFill(place).isValid(), flat);
        if (flat) {
            QCOMPARE(ShimmeringReactionItem::flatFill(place).rgb(), QColor(0xFF9E9E9E).rgb());
            // The tolerance leaves room for an alpha stored in 8 bits: 0.06 of 255 rounds to 15,
            // which reads back as about 0.0588.
            QVERIFY(qAbs(ShimmeringReactionItem::flatFill(place).alphaF() - 0.06) < 0.005);
        }
        auto* picture = qobject_cast<halvio::LottieView*>(item.picture());
        QVERIFY(picture);
        QCOMPARE(picture->isAnimated(), animated);
        QVERIFY(!picture->isEmpty());
        if (animated)
            QVERIFY(picture->isLooping());
        // The x is the item's margin of 2 plus an inset of 6. The inset is equal on all sides of
        // the tile, since 6 + 52 + 6 = 64.
        QCOMPARE(picture->geometry(), QRect(2 + 6, 6, 52, 52));
        // The tile's middle, seen without its picture: the flat grey is much lighter than the
        // white gradient's.
        picture->hide();
        const QImage tile = shimmerOwnPixels(item.tile());
        const QColor middle = tile.pixelColor(32, 32);
        // A flat fill at 0.06 has an alpha of about 15, well under 40. The gradient must be above
        // 160 and white; pixelColor() undoes the premultiplication, so white reads as red 255 even
        // where it is translucent.
        if (flat)
            QVERIFY2(middle.alpha() < 40, qPrintable(QString::number(middle.alpha())));
        else
            QVERIFY2(middle.alpha() > 160 && middle.red() == 255,
                     qPrintable(QString::number(middle.alpha())));
    }

    void tapOnTheTileOnly_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("calls");
        // Points are in item coordinates, where the tile covers x from 2 to 65. The corner row's
        // (3, 1) is (1, 1) on the tile, inside its square but outside its rounded outline. Do not
        // add a row at (0, 0): QTest takes a null point to mean the widget's centre.
        QTest::newRow("centre") << QPoint(34, 32) << 1;
        QTest::newRow("on the shine near the edge") << QPoint(60, 40) << 1;
        QTest::newRow("left margin") << QPoint(1, 32) << 0;
        QTest::newRow("right margin") << QPoint(67, 32) << 0;
        QTest::newRow("outside the rounded corner") << QPoint(3, 1) << 0;
    }
    void tapOnTheTileOnly() {
        QFETCH(QPoint, at);
        QFETCH(int, calls);
        QWidget window;
        auto* item = new ShimmeringReactionItem(ReactionType::Love, 3, &window);
        // No picker drives this item, so the test sets the entrance and the shine itself before
        // the window is shown.
        item->setEntrance(1, 0);
        item->setShimmer(1);
        window.resize(100, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy chosen(item, &ShimmeringReactionItem::selected);
        // The click is sent straight to the item and not to the child under the point, so the
        // item's own check decides whether the tap counts.
        QTest::mouseClick(item, Qt::LeftButton, {}, at);
        QCOMPARE(chosen.size(), calls);
        // The signal's argument is read only when a tap is expected, because first() on an empty
        // spy is not allowed.
        if (calls)
            QCOMPARE(int(chosen.first().first().value<ReactionType>()), int(ReactionType::Love));
    }

    // The strip builds its tiles through the item: the first two plain, shine run by the
    // entrance and resting at 1.
    void stripTilesShineInAndRest() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // The layout gives the picker to the window as its child, so the window on the stack
        // deletes it and its tiles.
        auto* picker = new halvio::AnimatedReactionPicker(halvio::PostCardRules::pickerReactions());
        column->addWidget(picker);
        window.resize(420, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* first = qobject_cast<ShimmeringReactionItem*>(picker->itemFor(ReactionType::Like));
        auto* third = qobject_cast<ShimmeringReactionItem*>(picker->itemFor(ReactionType::Love));
        QVERIFY(first && third);
        QCOMPARE(first->place(), 0);
        QCOMPARE(third->place(), 2);
        const int last = int(halvio::PostCardRules::pickerReactions().size()) - 1;
        auto* end = qobject_cast<ShimmeringReactionItem*>(
            picker->itemFor(halvio::PostCardRules::pickerReactions().at(last)));
        // The wait is on the last tile. The first one is then checked without a wait of its own,
        // so it must have come to rest no later than the last.
        QVERIFY(halvio::test::waitFor([&] { return qFuzzyCompare(end->shimmer(), 1.0); }, 3000));
        QCOMPARE(first->shimmer(), 1.0);
        halvio::test::saveScreenshot(&window, u"post_card_picker_tiles"_s);
        // In the dark theme too each tile shows its kind's own drawing on the white panel.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getDarkTheme(u"default"_s));
        // Runs the event loop so that the theme change is painted before the picture is taken.
        QTest::qWait(50);
        halvio::test::saveScreenshot(&window, u"post_card_picker_tiles_dark"_s);
        // Between the tiles the white panel shows, not the dark window colour.
        const QImage strip = picker->grab().toImage();
        // x = 1 lies in the first tile's margin of 2, so this pixel belongs to the panel and not
        // to the tile. mapTo turns it into the picker's coordinates, which the grabbed strip uses.
        const QPoint gap = first->mapTo(picker, QPoint(1, first->height() / 2));
        QVERIFY2(strip.pixelColor(gap).lightness() > 200, qPrintable(strip.pixelColor(gap).name()));
        // The theme belongs to the application object that other tests share, so the light one is
        // put back.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // The spy is on the picker and the click goes to a tile, so this covers the tile's choice
        // being passed on, exactly once.
        QSignalSpy chosen(picker, &halvio::AnimatedReactionPicker::selected);
        QTest::mouseClick(third, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
    }
};

HALVIO_REGISTER_TEST(ShimmeringReactionItemTest)
#include "shimmering_reaction_item_test.moc"
