// The studio's charts take new figures in place: a chart built with other figures and then
// handed these draws exactly what a chart built with these draws (flat, single, empty and
// signed series, a kept or dropped selection, a moved highlight, a ring with fewer arcs), and a
// flat series lies on the bottom edge.
#include "app/studio/analytics_bar_chart.h"
#include "app/studio/dual_line_area_chart.h"
#include "app/studio/line_area_chart.h"
#include "app/studio/semi_donut_chart.h"
#include "platform/charts/charts_system.h"
#include "platform/ui/theme_data.h"
#include "tests/support/test_registry.h"

#include <QImage>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace halvio {

using Reals = QList<double>;
using Slices = QList<AnalyticsSlice>;

namespace {

// `chart` alone in a right-to-left window, shown and laid out, then `change`d, and drawn.
QImage changed(QWidget* chart, const std::function<void()>& change) {
    auto window = std::make_unique<QWidget>();
    window->setLayoutDirection(Qt::RightToLeft);
    window->resize(420, 260);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart);
    layout->addStretch();
    window->show();
    QTest::qWait(60);
    if (change) {
        change();
        QTest::qWait(60);
    }
    return chart->grab().toImage();
}

QImage drawn(QWidget* chart) {
    return changed(chart, {});
}

AnalyticsSlice slice(const QString& label, double value, QRgb colour) {
    return {label, value, QColor::fromRgba(colour)};
}

} // namespace

class StudioChartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The charts come from the module the build put beside its programs: without it every
        // chart is a line of text, and the comparisons below would compare two texts.
        charts::ChartsSystem::instance();
        QVERIFY(charts::ChartsSystem::moduleLoaded());
    }

    void lineInPlace_data() {
        QTest::addColumn<Reals>("before");
        QTest::addColumn<Reals>("after");
        QTest::newRow("rising to flat") << Reals{1, 3, 2} << Reals{5, 5, 5};
        QTest::newRow("flat to one value") << Reals{5, 5, 5} << Reals{4};
        QTest::newRow("one value to rising") << Reals{4} << Reals{0, 2, 9, 3};
        QTest::newRow("signed to empty") << Reals{-3, 4} << Reals{};
        QTest::newRow("empty to longer") << Reals{} << Reals{1, 2, 0, 7, 7, 3, 1, 4};
    }
    void lineInPlace() {
        QFETCH(Reals, before);
        QFETCH(Reals, after);
        auto* moved = new LineAreaChart(before, 180);
        const QImage inPlace = changed(moved, [&] { moved->setSeries(after); });
        QCOMPARE(inPlace, drawn(new LineAreaChart(after, 180)));
    }

    void flatLiesOnTheBottomEdge() {
        auto* chart = new LineAreaChart({5, 5, 5, 5}, 180);
        const QImage image = drawn(chart);
        const QColor primary = ThemeData::of(chart).colors.primary;
        int lowest = -1, highest = image.height();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == primary.rgb()) {
                    lowest = std::max(lowest, y);
                    highest = std::min(highest, y);
                }
        // The line's full colour only within its own width of the bottom.
        QVERIFY2(
            lowest >= image.height() - 3 && highest >= image.height() - 5,
            qPrintable(u"line from %1 to %2 of %3"_s.arg(highest).arg(lowest).arg(image.height())));
    }

    // A tap at the far right, then figures of as many days (the selection stays) or fewer (it
    // shows nothing).
    void dualInPlace_data() {
        QTest::addColumn<Reals>("before");
        QTest::addColumn<Reals>("after");
        QTest::addColumn<bool>("kept");
        QTest::newRow("as many days") << Reals{1, 5, 2, 8} << Reals{3, 3, 9, 1} << true;
        QTest::newRow("fewer days") << Reals{1, 5, 2, 8} << Reals{2, 6} << false;
        QTest::newRow("to one day") << Reals{1, 5} << Reals{7} << false;
    }
    void dualInPlace() {
        QFETCH(Reals, before);
        QFETCH(Reals, after);
        QFETCH(bool, kept);
        const auto labels = [](const Reals& r) {
            QStringList out;
            for (int i = 0; i < r.size(); ++i)
                out.append(u"2026-01-%1"_s.arg(i + 1, 2, 10, QLatin1Char('0')));
            return out;
        };
        const auto net = [](const Reals& r) {
            Reals out;
            for (int i = 0; i < r.size(); ++i)
                out.append(i % 2 ? -i : i);
            return out;
        };
        const auto make = [&](const Reals& r) {
            return new DualLineAreaChart(r, net(r), r, labels(r), r, r, r, 200);
        };
        auto* moved = make(before);
        std::optional<int> tapped; // read while the chart lives: its window deletes it
        const QImage inPlace = changed(moved, [&] {
            moved->tapAt(moved->width());
            tapped = moved->selectedIndex();
            moved->setSeries(after, net(after), after, labels(after), after, after, after);
        });
        QCOMPARE(tapped, std::optional<int>(int(before.size()) - 1));
        auto* fresh = make(after);
        const QImage built = changed(fresh, [&] {
            if (kept)
                fresh->tapAt(fresh->width());
        });
        QCOMPARE(inPlace, built);
    }

    void barsInPlace() {
        auto* moved =
            new AnalyticsBarChart({1, 4, 2, 0, 3}, {u"a"_s, u""_s, u"c"_s, u""_s, u"e"_s}, 140, 1);
        const QImage inPlace = changed(moved, [&] { moved->setValues({6, 0, 2, 6, 1}, 0); });
        QCOMPARE(inPlace, drawn(new AnalyticsBarChart(
                              {6, 0, 2, 6, 1}, {u"a"_s, u""_s, u"c"_s, u""_s, u"e"_s}, 140, 0)));
    }

    void ringInPlace_data() {
        QTest::addColumn<Slices>("before");
        QTest::addColumn<Slices>("after");
        const Slices three{slice(u"أ"_s, 50, 0xFF4E79FF), slice(u"ب"_s, 30, 0xFFF06292),
                           slice(u"ج"_s, 20, 0xFFFFB74D)};
        const Slices two{slice(u"د"_s, 75, 0xFF00B894), slice(u"ه"_s, 25, 0xFF7E57C2)};
        QTest::newRow("fewer arcs") << three << two;
        QTest::newRow("more arcs") << two << three;
        QTest::newRow("to nothing") << three << Slices{};
    }
    void ringInPlace() {
        QFETCH(Slices, before);
        QFETCH(Slices, after);
        auto* moved = new SemiDonutChart(before, 150);
        const QImage inPlace = changed(moved, [&] { moved->setSlices(after); });
        QCOMPARE(inPlace, drawn(new SemiDonutChart(after, 150)));
    }
};

HALVIO_REGISTER_TEST(StudioChartsTest)

} // namespace halvio
#include "studio_charts_test.moc"
