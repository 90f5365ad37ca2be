// The animation view: every reaction animation plays through rlottie, once or looped, and a
// missing or broken file falls back to the still icon.
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/lottie_view.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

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
