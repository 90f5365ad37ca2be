// The animation view: every reaction animation plays through rlottie, once or looped, and a
// missing or broken file falls back to the still icon.
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/lottie_view.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using halvio::LottieView;
using halvio::ReactionType;
using halvio::ReactionVisuals;

namespace {

// Whether any pixel of the view's picture is drawn.
bool lottieTestPainted(QWidget& view) {
    const QImage image = view.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// How many pixels along the picture's edge are drawn more than half opaque.
int lottieTestEdgeInk(QWidget& view) {
    const QImage image = view.grab().toImage();
    int drawn = 0;
    for (int x = 0; x < image.width(); ++x)
        drawn +=
            (qAlpha(image.pixel(x, 0)) > 128) + (qAlpha(image.pixel(x, image.height() - 1)) > 128);
    for (int y = 1; y + 1 < image.height(); ++y)
        drawn +=
            (qAlpha(image.pixel(0, y)) > 128) + (qAlpha(image.pixel(image.width() - 1, y)) > 128);
    return drawn;
}

} // namespace

class LottieViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { LottieView::clearCache(); }

    // Every packaged animation and still exists and is readable: a missing file would only
    // show as a blank icon on screen.
    void everyKindHasPlayableAssets() {
        for (ReactionType kind : halvio::allReactionTypes()) {
            const QString still = ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind));
            const QString animation =
                ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind));
            LottieView view(animation, still, QSize(32, 32));
            QVERIFY2(!view.isEmpty(), qPrintable(halvio::toString(kind)));
            QCOMPARE(view.isAnimated(), ReactionVisuals::hasLottie(kind));
            QVERIFY2(lottieTestPainted(view), qPrintable(halvio::toString(kind)));
        }
    }

    // An animation comes to rest on its kind's own drawing (thumb, heart, face...), the still
    // icon's picture, not on a plain coloured disc: the views of every kind are played through
    // at the still's size and their last frames set against the stills.
    void everyAnimationRestsOnItsKindsDrawing() {
        const QSize size(64, 64);
        std::vector<std::unique_ptr<LottieView>> views;
        QList<ReactionType> kinds;
        for (ReactionType kind : halvio::allReactionTypes()) {
            if (!ReactionVisuals::hasLottie(kind))
                continue;
            views.push_back(std::make_unique<LottieView>(
                ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind)), QString(), size));
            kinds.append(kind);
            views.back()->show();
        }
        // While they play, no frame is cut by the picture's edge (a pop larger than the picture
        // shows as a squared-off disc in a looping strip).
        std::vector<int> cut(views.size(), 0);
        QVERIFY(halvio::test::waitFor([&] {
            for (std::size_t i = 0; i < views.size(); ++i)
                if (views[i]->isPlaying())
                    cut[i] = std::max(cut[i], lottieTestEdgeInk(*views[i]));
            return std::none_of(views.begin(), views.end(),
                                [](const auto& v) { return v->isPlaying(); });
        }));
        for (std::size_t i = 0; i < views.size(); ++i)
            QVERIFY2(cut[i] < 8, qPrintable(halvio::toString(kinds[qsizetype(i)]) + u": "_s +
                                            QString::number(cut[i]) + u" edge pixels drawn"_s));
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            LottieView& view = *views[std::size_t(i)];
            QVERIFY(view.isAnimated());
            QCOMPARE(view.currentFrame(), view.frameCount() - 1);
            LottieView still(QString(),
                             ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kinds[i])),
                             size);
            const QImage a = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage b = still.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(a.size(), b.size());
            // Pixels clearly unlike the still's; edge smoothing differs by a few at most, a
            // missing mouth or glyph by scores.
            int unlike = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y);
                    const QRgb q = b.pixel(x, y);
                    const int off =
                        std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                    unlike += off > 96 ? 1 : 0;
                }
            QVERIFY2(unlike < 20, qPrintable(halvio::toString(kinds[i]) + u": "_s +
                                             QString::number(unlike) + u" pixels unlike"_s));
        }
    }

    void playsOnceThenStops() {
        LottieView view(u":/assets/animation icon lottiefiles/Love.json"_s,
                        u":/assets/reactions/Love.svg"_s, QSize(18, 18));
        QVERIFY(view.isAnimated());
        QVERIFY(view.frameCount() > 1);
        QSignalSpy finished(&view, &LottieView::finished);
        view.show();
        QVERIFY(view.isPlaying());
        QVERIFY(finished.wait(3000));
        QVERIFY(!view.isPlaying());
        QCOMPARE(view.currentFrame(), view.frameCount() - 1);
        QCOMPARE(finished.size(), 1);
    }

    void loopsUntilHidden() {
        LottieView view(u":/assets/animation icon lottiefiles/Wow.json"_s,
                        u":/assets/reactions/Wow.svg"_s, QSize(18, 18));
        view.setLooping(true);
        QSignalSpy finished(&view, &LottieView::finished);
        view.show();
        // Past the length of one play it is still going, with no end reported.
        const int oneRunMs = view.frameCount() * 1000 / 30;
        QVERIFY(halvio::test::staysTrue([&] { return view.isPlaying() && finished.isEmpty(); },
                                        std::chrono::milliseconds(oneRunMs + 200)));
        view.hide();
        QVERIFY(!view.isPlaying());
    }

    void fallsBackToTheStill_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << QByteArray("<html>nope</html>");
        QTest::newRow("json, no animation") << QByteArray(R"({"v":"5.7.4","layers":"x"})");
    }
    void fallsBackToTheStill() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QString path = dir.filePath(u"Broken.json"_s);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        LottieView view(path, u":/assets/reactions/Like.svg"_s, QSize(18, 18));
        QVERIFY(!view.isAnimated());
        QVERIFY(!view.isEmpty());
        view.show();
        QVERIFY(!view.isPlaying());
        QVERIFY(lottieTestPainted(view));
    }

    void nothingToShowDrawsNothing() {
        LottieView view(QString(), u":/assets/reactions/NoSuchKind.svg"_s, QSize(18, 18));
        QVERIFY(view.isEmpty());
        QVERIFY(!lottieTestPainted(view));
    }
};

HALVIO_REGISTER_TEST(LottieViewTest)
#include "lottie_view_test.moc"
