// The two live broadcast bodies: what they read back from an end-of-live post, a tap on the
// ended one, and the recorded one's player that starts only when shown and plays only once
// ready.
#include "app/post_card/body/live_ended_post_widget.h"
#include "app/post_card/body/live_post_text.h"
#include "app/post_card/body/live_recorded_video_widget.h"
#include "tests/app/post_body/post_body_fixtures.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::bodyPost;

namespace {

// The text an ended broadcast leaves behind, as the broadcast page writes it.
QString endOfLiveText(const QString& titleLine, int viewers, int minutes, const QString& tags) {
    return titleLine +
           u"\n\nسارة يشكركم على المتابعة والتفاعل الرائع معنا!\n\n📊 إحصائيات البث:\n"
           "👥 عدد المشاهدين: "_s +
           QString::number(viewers) + u"\n⏱\uFE0F مدة البث: "_s + QString::number(minutes) +
           u" دقيقة\n\n"_s + tags;
}

QString labelText(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

QStringList statValues(QWidget* root) {
    QStringList values;
    for (auto* label : root->findChildren<QLabel*>(u"liveStatValue"_s))
        values << label->text();
    return values;
}

} // namespace

class LiveBodyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsBackTheText_data();
    void readsBackTheText();
    void endedBodyShowsItsPostAndReportsTaps();
    void recordedBodyPlaysOnlyWhenReady();
};

void LiveBodyTest::readsBackTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("viewers");
    const QString thanks = u"سارة يشكركم على المتابعة والتفاعل الرائع معنا!\n"
                           "👥 عدد المشاهدين: 57\n⏱\uFE0F مدة البث: 12 دقيقة"_s;
    QTest::newRow("written by the broadcast page")
        << endOfLiveText(u"🔴 أمسية شعرية"_s, 57, 12, u"#بث_مباشر #شكراً_لكم"_s) << u"أمسية شعرية"_s
        << thanks << u"12 دقيقة"_s << 57;
    QTest::newRow("no description typed")
        << endOfLiveText(u"🔴 انتهى البث المباشر"_s, 3, 0, u"#بث_مباشر"_s) << u"انتهى البث المباشر"_s
        << u"سارة يشكركم على المتابعة والتفاعل الرائع معنا!\n👥 عدد المشاهدين: 3\n"
           "⏱\uFE0F مدة البث: 0 دقيقة"_s
        << u"0 دقيقة"_s << 3;
    // Without a space after the mark nothing is taken out of the title.
    QTest::newRow("mark glued to the title")
        << u"🔴بث\nسطر"_s << u"🔴بث"_s << u"سطر"_s << u"00:00"_s << 0;
    QTest::newRow("another format")
        << u"مرحبا بالجميع\n#بث_مباشر"_s << u"DEFAULT"_s << QString() << u"00:00"_s << 0;
    // Eastern Arabic digits are not read as a count.
    QTest::newRow("eastern digits")
        << u"🔴 بث\nعدد المشاهدين: ٤٥"_s << u"بث"_s << u"عدد المشاهدين: ٤٥"_s << u"00:00"_s << 0;
    // An indented hashtag line does not end the description.
    QTest::newRow("indented hashtag")
        << u"🔴 بث\nأ\n #وسم\nب\n#نهاية\nج"_s << u"بث"_s << u"أ\n #وسم\nب"_s << u"00:00"_s << 0;
}

void LiveBodyTest::readsBackTheText() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(LivePostText::title(text, u"DEFAULT"_s), title);
    QTEST(LivePostText::description(text), "description");
    QTEST(LivePostText::duration(text), "duration");
    QTEST(LivePostText::viewerCount(text), "viewers");
}

void LiveBodyTest::endedBodyShowsItsPostAndReportsTaps() {
    Post post = bodyPost(endOfLiveText(u"🔴 درس الخط"_s, 120, 45, u"#بث_مباشر"_s));
    post.likesCount = 9;
    auto* body = new LiveEndedPostWidget(post);
    test::BodyHost host(body);
    QCOMPARE(labelText(body, u"liveTitle"_s), u"درس الخط"_s);
    QVERIFY(labelText(body, u"liveDescription"_s).startsWith(u"سارة يشكركم"_s));
    QCOMPARE(statValues(body), (QStringList{u"120"_s, u"45 دقيقة"_s, u"9"_s}));
    QVERIFY(test::findByText(body, u"هذا البث المباشر انتهى. يمكنك مشاهدة البث القادم!"_s));
    QVERIFY(test::findByText(body, u"بث مباشر منتهي"_s));
    QSignalSpy taps(body, &LiveEndedPostWidget::tapped);
    QTest::mouseClick(body->findChild<QLabel*>(u"liveTitle"_s), Qt::LeftButton);
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(4, body->height() - 4));
    QCOMPARE(taps.count(), 2);

    // A post in another format still draws, with the defaults and no description.
    auto* plain = new LiveEndedPostWidget(bodyPost(u"نص عادي"_s));
    test::BodyHost other(plain);
    QCOMPARE(labelText(plain, u"liveTitle"_s), u"بث مباشر منتهي"_s);
    QVERIFY(!plain->findChild<QLabel*>(u"liveDescription"_s));
    QCOMPARE(statValues(plain), (QStringList{u"0"_s, u"00:00"_s, u"0"_s}));
}

void LiveBodyTest::recordedBodyPlaysOnlyWhenReady() {
    Post post = bodyPost(endOfLiveText(u"🔴 لقاء مفتوح"_s, 8, 30, u"#بث_مباشر"_s));
    // Nothing answers on this port: the recording never becomes ready.
    post.mediaUrl = u"http://127.0.0.1:9/recording.mp4"_s;
    auto* body = new LiveRecordedVideoWidget(post);
    QVERIFY(!body->controller()); // nothing is made before the body is shown
    test::BodyHost host(body);
    QVERIFY(body->controller());
    QCOMPARE(labelText(body, u"liveTitle"_s), u"لقاء مفتوح"_s);
    QCOMPARE(statValues(body), (QStringList{u"8"_s, u"30 دقيقة"_s}));
    QVERIFY(test::findByText(body, u"المدة"_s));
    QVERIFY(test::findByText(body, u"انتهى البث"_s));
    // Before the player is ready the button is hidden and asking to play does nothing.
    auto* play = body->findChild<QToolButton*>(u"liveRecordedPlay"_s);
    QVERIFY(play && !play->isVisible());
    body->_togglePlayPause();
    QVERIFY(!body->isPlaying());
    // A tap on the frame flips the overlay flag and leaves it until the next tap.
    QWidget* frame = body->findChild<QWidget*>(u"liveRecordedFrame"_s);
    QVERIFY(frame && frame->height() == 200);
    QVERIFY(body->overlayShown());
    QTest::mouseClick(frame, Qt::LeftButton);
    QVERIFY(!body->overlayShown());
    QTest::mouseClick(frame, Qt::LeftButton);
    QVERIFY(body->overlayShown());

    // Without an address there is no player at all.
    Post bare = bodyPost(u"🔴 بلا تسجيل"_s);
    auto* empty = new LiveRecordedVideoWidget(bare);
    test::BodyHost other(empty);
    QVERIFY(!empty->controller());
}

int runLiveBodyTests(int argc, char** argv) {
    LiveBodyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "live_body_test.moc"
