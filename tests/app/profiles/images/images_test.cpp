// Profile pictures and covers: the clamp and sizing rules, rendering at the output sizes,
// pictures that must not be opened, the croppers under the pointer and the slider, and the
// whole change (source sheet, edit page, confirm page, publish) against the local backend.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/media/media_api.h"
#include "app/profiles/images/profile_avatar_change_flow.h"
#include "app/profiles/images/profile_avatar_confirm_page.h"
#include "app/profiles/images/profile_avatar_cropper.h"
#include "app/profiles/images/profile_avatar_edit_page.h"
#include "app/profiles/images/profile_avatar_publish_service.h"
#include "app/profiles/images/profile_cover_change_flow.h"
#include "app/profiles/images/profile_cover_confirm_page.h"
#include "app/profiles/images/profile_cover_cropper.h"
#include "app/profiles/images/profile_cover_edit_page.h"
#include "app/profiles/images/profile_image_crop_gesture.h"
#include "app/profiles/images/profile_image_edit_sheet.h"
#include "app/profiles/images/profile_image_preview.h"
#include "app/profiles/images/profile_image_processing_service.h"
#include "app/profiles/images/profile_image_zoom_slider.h"
#include "platform/media/media_picker.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/profiles/profiles_test_session.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The picture's address into the signed-in user's row.
QCoro::Task<> writeProfile(ProfileUpdate update) {
    // The update is a by-value parameter, so it lives in this coroutine's frame until the write
    // has finished.
    co_await test::processAccounts().updateProfile(std::move(update));
}

// The uploads of the process's client, as the composition root hands them to the flows.
MediaApi& processMedia() {
    // Created on first use and never deleted, so a flow that is still running cannot outlive it
    // and no destructor runs at exit.
    static auto* media = new MediaApi(SupabaseService::instance().client());
    return *media;
}

using Service = ProfileImageProcessingService;

// A picture with something to see: a gradient, a grid and a disc, so crops differ visibly.
QImage makePicture(int w, int h, bool transparentHalf = false) {
    // The format has an alpha channel, which the transparent half needs. A new QImage holds
    // undefined pixels, so the fill has to come before any painting.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(0x18, 0x77, 0xF2));
    gradient.setColorAt(1, QColor(0xF5, 0x7C, 0x00));
    // With transparentHalf the gradient starts in the middle: for w = 600 it covers x 300 to 599.
    // For an odd width w - w / 2 takes the extra column, so 301 splits into 150 and 151. The grid
    // and the disc are still drawn over both halves.
    painter.fillRect(QRect(transparentHalf ? w / 2 : 0, 0, transparentHalf ? w - w / 2 : w, h),
                     gradient);
    painter.setPen(QPen(Qt::white, 3));
    for (int x = 0; x < w; x += 50)
        painter.drawLine(x, 0, x, h);
    painter.setBrush(QColor(0x4C, 0xAF, 0x50));
    painter.drawEllipse(QPointF(w / 2.0, h / 2.0), h / 5.0, h / 5.0);
    // Ended by hand so that no painter is still active on the image when it is returned.
    painter.end();
    return image;
}

QByteArray encode(const QImage& image, const char* format, int quality = 90) {
    return test::encodedImage(image, format, quality);
}

// The bitwise CRC-32 that PNG uses for its chunks: the register starts with all bits set, takes in
// one byte at a time from the low end, and is inverted on return. Without a matching sum a reader
// may reject the changed header before it looks at the size.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and flip the upper bits as well.
        crc ^= quint8(c);
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero when it is not, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the highest byte first, as PNG stores its numbers: 20000 is 0x4E20 and becomes 00 00 4E
// 20. The four bytes must already exist, because this overwrites and does not grow the array.
void putBigEndian(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A real PNG whose header claims 20,000 × 20,000 pixels, padded to exactly 5 MiB.
QByteArray hugeClaimPng() {
    QByteArray png = encode(makePicture(8, 8), "png");
    // A PNG starts with 8 signature bytes, then the header chunk's length at 8 and its type at 12,
    // which puts the width at 16 and the height at 20.
    putBigEndian(png, 16, 20000);
    putBigEndian(png, 20, 20000);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. It has to be computed after both sizes are written.
    putBigEndian(png, 29, crc32(png.mid(12, 17)));
    // The padding comes after the last chunk and brings the file to exactly kMaxBytes, the largest
    // size the flow lets through. One more byte makes it too large, which
    // flowRefusesLargeAndBrokenFiles() uses.
    png.append(QByteArray(ProfileImageChangeFlow::kMaxBytes - png.size(), '\0'));
    return png;
}

// A JPEG whose start survives and whose tables and frame header are overwritten.
QByteArray corruptedJpeg() {
    QByteArray jpeg = encode(makePicture(300, 200), "jpeg");
    // Starting at 2 keeps the two marker bytes that identify a JPEG. The filler is computed from
    // the position, so each run gets the same broken file: byte 2 becomes 2 × 37 = 74.
    for (int i = 2; i < 400 && i < jpeg.size(); ++i)
        jpeg[i] = char((i * 37) & 0xFF);
    return jpeg;
}

// Stands in for the system's file dialog: it answers at once with the path set by the test and
// counts how often it was asked.
class FixedPicker : public media::MediaPicker {
public:
    // Set before each change. The flow reads it only when the gallery button is clicked, so one
    // picker can serve several rounds.
    std::optional<QString> path;
    int asked = 0;
    QCoro::Task<std::optional<QString>> pickFile(QWidget*, Kind) override {
        ++asked;
        co_return path;
    }
    // Several files at once are not part of these flows, so this gives an empty list and leaves
    // the counter alone.
    QCoro::Task<QStringList> pickFiles(QWidget*, Kind) override { co_return {}; }
};

// An existing file of the same name is replaced, since WriteOnly truncates it. The local QFile
// closes and flushes on return, so the bytes are on disk before the caller passes the path on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

// Tests the picture code from the inside out. The first slots call the static sizing, clamping and
// rendering functions with generated images, the middle ones drive a cropper and the edit sheet in
// real windows, and the ones after editSheetRunsTheChosenAction() need hasBackend. Those create
// fresh users, so the posts and rows they count belong to one slot. The session and the theme are
// process-wide, which makes it matter that a slot signs in or out for itself and restores the
// light theme.
class ImagesTest : public QObject {
    Q_OBJECT

private:
    test::BackendHarness harness;
    bool hasBackend = false;
    // Holds the files that the picker hands out; the directory is removed together with the test
    // object.
    QTemporaryDir files;

    void signInAs(const test::BackendHarness::User& user) {
        HALVIO_SIGN_IN(SupabaseService::instance().client(), user);
    }
    QJsonObject profileRow(const QString& id) {
        // Reads the database with admin rights and so bypasses the app's own caches. Without a
        // row, first() is undefined and the result is an empty object, which makes the checks on
        // its fields fail.
        return harness.adminRest("GET", u"/rest/v1/profiles?id=eq."_s + id)
            .toArray()
            .first()
            .toObject();
    }
    QJsonArray postsOf(const QString& id) {
        // Reads posts of any type with admin rights. No order is requested, so callers must not
        // rely on which post comes first.
        return harness
            .adminRest("GET", u"/rest/v1/posts?select=content,media_url,type&user_id=eq."_s + id)
            .toArray();
    }
    QImage download(const QString& address) {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address)));
        // Runs the event loop until the reply is complete. A failed or late download gives a null
        // image, which the callers notice through its size or content.
        test::waitFor([reply] { return reply->isFinished(); }, 15000);
        const QImage image = QImage::fromData(reply->readAll());
        reply->deleteLater();
        return image;
    }
    // Runs one change through the source sheet, the edit page and the confirm page.
    void changeThroughPages(QMainWindow& window, QWidget* screen, FixedPicker& picker, bool avatar,
                            const QString& shotName);

private Q_SLOTS:
    void initTestCase();

    void clampKeepsThePictureOverTheCrop_data();
    void clampKeepsThePictureOverTheCrop();
    void cropAreaSizing_data();
    void cropAreaSizing();
    void gestureKeepsThePointUnderTheFingers();
    void outputsHaveTheirFixedSizes();
    void transparencyTurnsWhiteInTheJpeg();
    void picturesThatMustNotOpen_data();
    void picturesThatMustNotOpen();
    void largePictureIsDecodedScaled();
    void cropperClampsDragsZoomAndResizes();
    void coverPreviewSizes_data();
    void coverPreviewSizes();
    void editSheetRunsTheChosenAction_data();
    void editSheetRunsTheChosenAction();

    void avatarAndCoverChangedThroughTheCroppers();
    void samePictureTwiceAnnouncesOnce();
    void flowRefusesLargeAndBrokenFiles();
    void publishWithoutSessionShowsRetry();
    void pictureFoldersBelongToTheirOwner_data();
    void pictureFoldersBelongToTheirOwner();
};

void ImagesTest::initTestCase() {
    // Checked first because the flow tests write their pictures into this directory.
    QVERIFY(files.isValid());
    hasBackend = test::startProfilesSession(harness);
    // Only a harness that is valid but gave no session is an error here; without one the geometry
    // and widget slots still run.
    QVERIFY(!harness.valid() || hasBackend);
}

// Offsets are fractions of the crop size. The picture is first scaled to just cover the crop, then
// by the scale, and half of what sticks out is the limit. Example: 2000 × 1000 over a crop of 300
// becomes 600 × 300, so x may reach (600 − 300) / 2 / 300 = 0.5 and y must be 0.
void ImagesTest::clampKeepsThePictureOverTheCrop_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSizeF>("crop");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("expectedOffset");
    QTest::addColumn<double>("expectedScale");
    QTest::newRow("square at scale 1: centred")
        << QSize(800, 800) << QSizeF(300, 300) << QPointF(0.4, -0.3) << 1.0 << QPointF(0, 0) << 1.0;
    QTest::newRow("wide at 1: x up to 0.5, y forced 0")
        << QSize(2000, 1000) << QSizeF(300, 300) << QPointF(0.9, 0.2) << 1.0 << QPointF(0.5, 0)
        << 1.0;
    // At scale 2 the picture measures 1200 × 600, so the limits are 900 / 2 / 300 = 1.5 and 300 /
    // 2 / 300 = 0.5. The sign of the offset is kept.
    QTest::newRow("wide at 2: x 1.5, y 0.5") << QSize(2000, 1000) << QSizeF(300, 300)
                                             << QPointF(-3, 3) << 2.0 << QPointF(-1.5, 0.5) << 2.0;
    QTest::newRow("inside the limits stays") << QSize(2000, 1000) << QSizeF(300, 300)
                                             << QPointF(0.25, 0) << 1.0 << QPointF(0.25, 0) << 1.0;
    QTest::newRow("scale below 1 raised")
        << QSize(2000, 1000) << QSizeF(300, 300) << QPointF(0, 0) << 0.5 << QPointF(0, 0) << 1.0;
    QTest::newRow("scale 4 kept") << QSize(2000, 1000) << QSizeF(300, 300) << QPointF(0, 0) << 4.0
                                  << QPointF(0, 0) << 4.0;
    QTest::newRow("small picture enlarged to cover")
        << QSize(100, 100) << QSizeF(300, 300) << QPointF(1, 1) << 1.0 << QPointF(0, 0) << 1.0;
    // 3000 × 1000 has the shape of the 1200 × 400 crop, so nothing sticks out at scale 1 and both
    // offsets become 0.
    QTest::newRow("cover exactly filled") << QSize(3000, 1000) << QSizeF(1200, 400)
                                          << QPointF(0.3, 0.3) << 1.0 << QPointF(0, 0) << 1.0;
    // The square picture covers a 600 × 200 crop as 600 × 600. The limit for y is 400 / 2 / 200 =
    // 1.0, measured in crop heights, not widths.
    QTest::newRow("cover tall picture: y only") << QSize(1000, 1000) << QSizeF(600, 200)
                                                << QPointF(0.5, 9) << 1.0 << QPointF(0, 1.0) << 1.0;
}

// Checks the rectangular clamp against the table and then, for square crops, that the square
// variant gives the same answer.
void ImagesTest::clampKeepsThePictureOverTheCrop() {
    QFETCH(QSize, image);
    QFETCH(QSizeF, crop);
    QFETCH(QPointF, offset);
    QFETCH(double, scale);
    QFETCH(QPointF, expectedOffset);
    QFETCH(double, expectedScale);
    const auto rect = Service::clampTransformToCoverRect(
        crop, image, ProfileImageCropRectTransform{offset, scale});
    QVERIFY2(qAbs(rect.offset.x() - expectedOffset.x()) < 1e-9 &&
                 qAbs(rect.offset.y() - expectedOffset.y()) < 1e-9,
             qPrintable(u"%1,%2"_s.arg(rect.offset.x()).arg(rect.offset.y())));
    QCOMPARE(rect.scale, expectedScale);
    // The avatar uses the square variant and the cover the rectangular one. The two must not drift
    // apart, so the same input goes through both wherever the crop is square.
    if (crop.width() == crop.height()) {
        const auto square = Service::clampTransformToCover(
            image, ProfileImageCropTransform{offset, scale}, crop.width());
        QCOMPARE(square.offset, rect.offset);
        QCOMPARE(square.scale, rect.scale);
    }
}

// The sides fit "smaller side minus 56, kept within 220 to 420": 500 gives 444 and is cut to 420,
// 200 gives 144 and is raised to 220, 400 gives 344. The cover widths fit "width minus 16, kept
// within 260 to 640", with a third of that as height. At the lower bounds the crop is larger than
// the free space.
void ImagesTest::cropAreaSizing_data() {
    QTest::addColumn<QSizeF>("free");
    QTest::addColumn<double>("side");
    QTest::addColumn<QSizeF>("cover");
    QTest::newRow("1000 x 500") << QSizeF(1000, 500) << 420.0 << QSizeF(640, 640 / 3.0);
    QTest::newRow("200 x 600") << QSizeF(200, 600) << 220.0 << QSizeF(260, 260 / 3.0);
    QTest::newRow("400 x 400") << QSizeF(400, 400) << 344.0 << QSizeF(384, 128);
}

void ImagesTest::cropAreaSizing() {
    QFETCH(QSizeF, free);
    QFETCH(double, side);
    QFETCH(QSizeF, cover);
    QCOMPARE(ProfileAvatarCropper::cropSideFor(free), side);
    const QSizeF size = ProfileCoverCropper::cropSizeFor(free);
    QCOMPARE(size.width(), cover.width());
    // A third of the width is not exact in binary, so the height gets a small tolerance.
    QVERIFY(qAbs(size.height() - cover.height()) < 1e-9);
}

// Offsets here are plain distances from the crop centre, not fractions of the crop. The expected
// values follow start offset + focal point − start focal point × new scale / start scale.
void ImagesTest::gestureKeepsThePointUnderTheFingers() {
    ProfileImageCropGesture gesture;
    // At the crop centre: the picture's centre does not move.
    gesture.start(1.0, QPointF(0, 0), QPointF(0, 0));
    auto r = gesture.update(2.0, QPointF(0, 0));
    QCOMPARE(r.scale, 2.0);
    QCOMPARE(r.offset, QPointF(0, 0));
    // Centred picture, fingers still at (40, -20): that picture point stays under them.
    gesture.start(1.0, QPointF(0, 0), QPointF(40, -20));
    r = gesture.update(2.0, QPointF(40, -20));
    // (40, −20) − 2 × (40, −20) = (−40, 20).
    QCOMPARE(r.offset, QPointF(-40, 20));
    // Maps the finger position back into the picture: (80, −40) / 2 is (40, −20), the same picture
    // point as at the start, when the scale was 1 and the offset 0.
    QCOMPARE((QPointF(40, -20) - r.offset) / r.scale, QPointF(40, -20));
    // Moved picture: the point drifts by the start offset × (1 − new / start scale).
    gesture.start(1.0, QPointF(10, 0), QPointF(0, 0));
    r = gesture.update(2.0, QPointF(0, 0));
    // Holding the point exactly would need an offset of 20. The expected 10 is the drift described
    // above: 10 × (1 − 2) = −10.
    QCOMPARE(r.offset, QPointF(10, 0));
    // The scale stays between 1 and 4 whatever the pinch.
    gesture.start(2.0, QPointF(0, 0), QPointF(0, 0));
    // The factor multiplies the scale at the start of the gesture: 2 × 10 = 20 is cut to 4, and 2
    // × 0.1 = 0.2 is raised to 1.
    QCOMPARE(gesture.update(10.0, QPointF(0, 0)).scale, 4.0);
    QCOMPARE(gesture.update(0.1, QPointF(0, 0)).scale, 1.0);
    // A drag moves the picture by exactly the pointer's movement.
    gesture.start(1.5, QPointF(5, 5), QPointF(100, 100));
    // (5, 5) plus the movement of (30, −10) gives (35, −5). The start scale of 1.5 has no
    // influence, because a factor of 1 leaves it unchanged.
    QCOMPARE(gesture.update(1.0, QPointF(130, 90)).offset, QPointF(35, -5));
}

// Renders the same transform through the PNG, JPEG and cover paths and decodes the results again,
// so the sizes are those of the encoded files.
void ImagesTest::outputsHaveTheirFixedSizes() {
    const QImage picture = makePicture(1600, 1000);
    const ProfileImageCropTransform t{QPointF(0.2, 0.1), 1.7};
    const auto small = test::await(Service::cropSquarePng(picture, t, 220));
    const auto large = test::await(Service::cropSquarePng(picture, t, 420));
    QVERIFY(small.ok() && large.ok());
    QCOMPARE(QImage::fromData(*small.value).size(), QSize(512, 512));
    // Offsets are relative to the crop: the on-screen side does not change the output.
    QCOMPARE(*small.value, *large.value);
    const auto jpeg = test::await(Service::cropSquareJpeg(picture, t, 300));
    QVERIFY(jpeg.ok());
    // FF D8 is the marker that opens a JPEG, which shows that the bytes really are in that format
    // and not a PNG again.
    QVERIFY(jpeg.value->startsWith("\xFF\xD8"));
    QCOMPARE(QImage::fromData(*jpeg.value).size(), QSize(512, 512));
    // The 100 × 100 picture has to be enlarged twelve times to cover 1200 × 400, and only its
    // middle third stays visible. That makes it a hard case for the edges checked below.
    const auto cover = test::await(
        Service::cropRectPng(makePicture(100, 100), ProfileImageCropRectTransform{{}, 1}));
    QVERIFY(cover.ok());
    const QImage coverImage = QImage::fromData(*cover.value);
    QCOMPARE(coverImage.size(), QSize(1200, 400));
    // An enlarged small picture still covers every corner of the output.
    QCOMPARE(qAlpha(coverImage.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(coverImage.pixel(1199, 399)), 255);
}

void ImagesTest::transparencyTurnsWhiteInTheJpeg() {
    // The left half is transparent: in a JPEG it must be white, not black.
    const QImage picture = makePicture(600, 600, true);
    const auto jpeg =
        test::await(Service::cropSquareJpeg(picture, ProfileImageCropTransform{{}, 1}, 300));
    QVERIFY(jpeg.ok());
    const QImage out = QImage::fromData(*jpeg.value);
    // In a square crop at scale 1 output x 20 comes from about x 23 of the 600 wide picture. That
    // lies between the white grid lines at 0 and 50 and left of the disc, so the colour can only
    // come from the transparent area.
    const QColor left = out.pixelColor(20, 256);
    // JPEG is lossy, so the test asks for nearly white and not for exactly 255.
    QVERIFY2(left.red() > 240 && left.green() > 240 && left.blue() > 240, qPrintable(left.name()));
}

void ImagesTest::picturesThatMustNotOpen_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The message names the claimed size, which ties the refusal to the numbers in the header. The
    // real pixels are only 8 × 8.
    QTest::newRow("5 MiB claiming 20000 x 20000")
        << hugeClaimPng() << u"أبعاد الصورة كبيرة جداً (20000 × 20000)"_s;
    QTest::newRow("corrupted jpeg") << corruptedJpeg() << u"الملف ليس صورة صالحة أو أنه تالف"_s;
    QTest::newRow("text file") << QByteArray("hello, not a picture")
                               << u"الملف ليس صورة صالحة أو أنه تالف"_s;
    QTest::newRow("empty") << QByteArray() << u"الملف ليس صورة صالحة أو أنه تالف"_s;
}

// Each input has to end in an error with its own message; a decode that returned a null image as a
// success would fail at the first check.
void ImagesTest::picturesThatMustNotOpen() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const auto decoded = test::await(Service::decode(bytes));
    QVERIFY(!decoded.ok());
    // The text may be in the exception's message or only in the combined description, so either
    // one is accepted.
    QVERIFY2(decoded.otherError.contains(message) ||
                 QString::fromUtf8(decoded.describe().toUtf8()).contains(message),
             qPrintable(decoded.describe()));
}

void ImagesTest::largePictureIsDecodedScaled() {
    const auto decoded = test::await(Service::decode(encode(makePicture(6000, 1500), "jpeg", 60)));
    QVERIFY2(decoded.ok(), qPrintable(decoded.describe()));
    // The longer side is brought down to 4096 and the 4:1 shape is kept: 6000 × 1500 becomes 4096
    // × 1024.
    QCOMPARE(decoded.value->size(), QSize(4096, 1024));
}

// Drives one cropper through a single sequence in which each step starts from the state the last
// one left, so the order of the steps cannot be changed without new numbers.
void ImagesTest::cropperClampsDragsZoomAndResizes() {
    QWidget host;
    host.resize(600, 600);
    // Collects each transform the cropper reports, so that the test can check how often it reports
    // as well as what.
    QList<ProfileImageCropTransform> reported;
    auto* cropper = new ProfileAvatarCropper(
        makePicture(2000, 1000), 300,
        [&](const ProfileImageCropTransform& t) { reported.append(t); }, &host);
    cropper->setGeometry(0, 0, 600, 600);
    host.show();
    // The first report comes right after the first frame, centred at scale 1.
    QVERIFY(test::waitFor([&] { return !reported.isEmpty(); }));
    QCOMPARE(reported.first(), (ProfileImageCropTransform{{0, 0}, 1}));

    // A drag far to the right stops at the edge (x limit 0.5 at scale 1, y fixed at 0).
    const QPointF centre(300, 300);
    cropper->beginGesture(centre);
    cropper->updateGesture(1.0, centre + QPointF(900, 80));
    // 900 pixels over a crop of 300 would be an offset of 3. The 2000 × 1000 picture allows 0.5 in
    // x and nothing in y, so the 80 pixels downwards are lost.
    QCOMPARE(cropper->value(), (ProfileImageCropTransform{{0.5, 0}, 1}));
    // Coming back part of the way moves from the gesture's start, not from the edge.
    cropper->updateGesture(1.0, centre + QPointF(60, 0));
    // 60 / 300 = 0.2. Counting from the edge reached before would give a different place, and the
    // picture would seem to stick to the pointer.
    QCOMPARE(cropper->value().offset, QPointF(0.2, 0));

    // Zoom in with the slider, move to the corner, then zoom out: the offset is pulled in.
    cropper->zoomSlider()->slider()->setValue(300);
    // The slider works in hundredths, so 300 stands for a scale of 3.
    QCOMPARE(cropper->value().scale, 3.0);
    cropper->beginGesture(centre);
    cropper->updateGesture(1.0, centre + QPointF(-2000, -2000));
    // At scale 3 the picture measures 1800 × 900 over a crop of 300, which gives limits of 1500 /
    // 2 / 300 = 2.5 and 600 / 2 / 300 = 1.0.
    QCOMPARE(cropper->value().offset, QPointF(-2.5, -1.0));
    cropper->zoomSlider()->slider()->setValue(150);
    // At scale 1.5 the picture is 900 × 450, so the limits shrink to 1.0 and 0.25. Without
    // clamping again after the zoom, the old offset would leave part of the crop empty.
    QCOMPARE(cropper->value().offset, QPointF(-1.0, -0.25));

    // A larger crop area re-reports the same normalised place.
    const int before = reported.size();
    cropper->setCropSide(420);
    // One resize gives exactly one report. The offset is a fraction of the crop, so it stays the
    // same although the distance in pixels grows.
    QCOMPARE(reported.size(), before + 1);
    QCOMPARE(reported.last().offset, QPointF(-1.0, -0.25));
    test::saveScreenshot(&host, u"profile_avatar_cropper_dragged"_s);
}

// The widths fit "window width minus 32, kept within 280 to 520": 600 gives 568 and is cut to 520,
// 300 gives 268 and is raised to 280, 400 gives 368. The height is a third, the shape of the 1200
// × 400 cover.
void ImagesTest::coverPreviewSizes_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<QSizeF>("preview");
    QTest::newRow("600 wide") << 600 << QSizeF(520, 520 / 3.0);
    QTest::newRow("300 wide") << 300 << QSizeF(280, 280 / 3.0);
    QTest::newRow("400 wide") << 400 << QSizeF(368, 368 / 3.0);
}

void ImagesTest::coverPreviewSizes() {
    QFETCH(int, window);
    QFETCH(QSizeF, preview);
    const QSizeF size = ProfileCoverConfirmPage::previewSizeFor(window);
    QCOMPARE(size.width(), preview.width());
    QVERIFY(qAbs(size.height() - preview.height()) < 1e-9);
}

// The first column is the object name of the button to press, the second the word its action
// records. An empty word means that no action may run.
void ImagesTest::editSheetRunsTheChosenAction_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("ran");
    QTest::newRow("profile picture camera") << u"editSheetAvatarCamera"_s << u"avatar"_s;
    QTest::newRow("cover camera") << u"editSheetCoverCamera"_s << u"cover"_s;
    QTest::newRow("personal details") << u"editSheetInfo"_s << u"info"_s;
    QTest::newRow("cancel") << u"editSheetCancel"_s << u""_s;
}

void ImagesTest::editSheetRunsTheChosenAction() {
    QFETCH(QString, button);
    QFETCH(QString, ran);
    // A blank name falls through to the second argument, whose letter is not turned into a
    // capital; with nothing to show, the letter is a question mark.
    QCOMPARE(ProfileImageEditSheet::avatarLetter(u"  "_s, u"nora"_s), u"n"_s);
    QCOMPARE(ProfileImageEditSheet::avatarLetter({}, {}), u"?"_s);
    QString what;
    QMainWindow window;
    auto* screen = new QLabel(u"الملف الشخصي"_s);
    window.setCentralWidget(screen);
    window.resize(700, 800);
    window.show();
    // Makes an action that only records its name. The name is captured by value because the
    // parameter is gone by the time the sheet calls the action.
    auto stub = [&](const QString& name) {
        return [&, name](QWidget*, ProfilePictureSheet::Reload) -> QCoro::Task<bool> {
            what = name;
            co_return false;
        };
    };
    ProfilePictureSheet sheet;
    sheet.changeAvatar = stub(u"avatar"_s);
    sheet.changeCover = stub(u"cover"_s);
    sheet.name = u"نورة"_s;
    sheet.bio = u"مصممة"_s;
    sheet.editInfo = [&] { what = u"info"_s; };
    ProfileImageEditSheet::open(screen, sheet);
    QWidget* target = nullptr;
    // The sheet may not be built yet when open() returns, so the button is looked up again until
    // it is there.
    QVERIFY(test::waitFor([&] { return (target = test::findByName(&window, button)); }));
    if (button == u"editSheetAvatarCamera"_s)
        test::saveScreenshot(&window, u"profile_edit_sheet_700"_s);
    qobject_cast<QAbstractButton*>(target)->click();
    // Cancel leaves nothing to wait for except the sheet itself. Checking the word before the
    // sheet has gone would pass even if an action was still about to run.
    if (ran.isEmpty()) {
        QVERIFY(test::waitFor([&] { return !test::findByName(&window, u"profileEditSheet"_s); }));
        QCOMPARE(what, QString());
    } else {
        QVERIFY(test::waitFor([&] { return what == ran; }));
    }
}

void ImagesTest::changeThroughPages(QMainWindow& window, QWidget* screen, FixedPicker& picker,
                                    bool avatar, const QString& shotName) {
    // After an earlier round the old source sheet may still be closing. Starting before it is gone
    // could make the lookup below find its dead gallery button.
    QVERIFY(test::waitFor([&] { return !test::findByName(&window, u"imageSourceSheet"_s); }));
    const ProfileImageChangeFlow::Pickers pickers{&picker, nullptr};
    ProfileImagePublisher::Options publish;
    publish.media = &processMedia();
    publish.updateProfile = writeProfile;
    auto flow = avatar ? ProfileAvatarChangeFlow::start(screen, pickers, publish)
                       : ProfileCoverChangeFlow::start(screen, pickers, publish);
    // Started and not awaited: the flow needs the clicks below to go on, so waiting for it here
    // would never end.
    const auto pending = test::start(std::move(flow));
    QWidget* gallery = nullptr;
    QVERIFY(test::waitFor([&] {
        return (gallery = test::findByName(&window, u"sourceGallery"_s)) && gallery->isVisible();
    }));
    qobject_cast<QAbstractButton*>(gallery)->click();
    Navigator& navigator = Navigator::of(screen);
    ProfileImageEditPage* edit = nullptr;
    const bool ready = test::waitFor(
        [&] {
            edit = qobject_cast<ProfileImageEditPage*>(navigator.currentPage());
            // The page is current before its picture is decoded. Next is pressed only once both
            // the decoding and the button are ready.
            return edit && edit->isDecoded() && edit->nextButton()->isEnabled();
        },
        15000);
    // The message includes the size of the picked file, which tells a missing or empty file from a
    // slow decode.
    QVERIFY2(ready, qPrintable(shotName + u": no edit page ready, picked %1 bytes"_s.arg(
                                              QFileInfo(*picker.path).size())));
    for (const int width : {500, 1280}) {
        window.resize(width, 820);
        QTest::qWait(50);
        test::saveScreenshot(&window, shotName + u"_edit_"_s + QString::number(width));
    }
    test::click(edit->nextButton());
    ProfileImageConfirmPage* confirm = nullptr;
    QVERIFY(test::waitFor(
        [&] {
            confirm = qobject_cast<ProfileImageConfirmPage*>(navigator.currentPage());
            return confirm != nullptr;
        },
        15000));
    QCOMPARE(confirm->publishButton()->text(), u"نشر"_s);
    // Runs from wide to narrow because the edit shots left the window at 1280.
    for (const int width : {1280, 500}) {
        window.resize(width, 820);
        QTest::qWait(50);
        test::saveScreenshot(&window, shotName + u"_confirm_"_s + QString::number(width));
    }
    test::click(confirm->publishButton());
    // Publishing uploads the picture and writes the row and the post, so it gets more time than
    // the page changes.
    QVERIFY(pending->wait(30000));
    QVERIFY2(pending->ok(), qPrintable(pending->describe()));
    // The flow returns true only for a change that was carried out; refused and cancelled ones in
    // this test class end with false.
    QVERIFY(*pending->value);
    // The edit and confirm pages both have to be gone, so that the next round starts from the
    // profile screen.
    QVERIFY(test::waitFor([&] { return navigator.currentPage() == navigator.rootPage(); }));
}

void ImagesTest::avatarAndCoverChangedThroughTheCroppers() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    const auto user = harness.createUser(u"pictures"_s, {{u"name"_s, u"سلمى"_s}});
    QVERIFY(user.valid());
    signInAs(user);
    FixedPicker picker;
    picker.path = writeFile(files, u"photo.jpg"_s, encode(makePicture(1800, 1200), "jpeg"));

    // Both themes run for the same user, so the second round replaces the pictures of the first.
    // The checks after the loop depend on that.
    for (const bool dark : {false, true}) {
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        const QString theme = dark ? u"dark"_s : u"light"_s;
        QMainWindow window;
        auto* screen = new QLabel(u"الملف الشخصي"_s);
        window.setCentralWidget(screen);
        window.resize(1280, 820);
        window.show();
        changeThroughPages(window, screen, picker, true, u"profile_avatar_"_s + theme);
        // A failed QVERIFY in changeThroughPages() returns only from that function, so the caller
        // has to stop itself.
        if (QTest::currentTestFailed())
            return;
        // A new picture each round (the same one would announce nothing).
        picker.path = writeFile(files, u"cover_%1.png"_s.arg(theme),
                                encode(makePicture(1500, 600 + (dark ? 17 : 0)), "png"));
        changeThroughPages(window, screen, picker, false, u"profile_cover_"_s + theme);
        if (QTest::currentTestFailed())
            return;
        // Prepares the avatar for the next round. The light round writes 1500 × 1311, which
        // differs from the 1800 × 1200 photo used first.
        picker.path = writeFile(files, u"photo_%1.jpg"_s.arg(theme),
                                encode(makePicture(1500, 1300 + (dark ? 0 : 11)), "jpeg"));
    }
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));

    const QJsonObject row = profileRow(user.id);
    const QString avatar = row.value(u"avatar_url"_s).toString();
    const QString cover = row.value(u"cover_url"_s).toString();
    // The address has to contain a folder named after the user, the same layout that
    // pictureFoldersBelongToTheirOwner() checks.
    QVERIFY2(avatar.contains(u"/avatars/"_s + user.id + u'/'), qPrintable(avatar));
    QVERIFY2(cover.contains(u"/covers/"_s + user.id + u'/'), qPrintable(cover));
    QCOMPARE(download(avatar).size(), QSize(512, 512));
    QCOMPARE(download(cover).size(), QSize(1200, 400));

    // Two changes of each: four announcements, each with its own picture still served.
    const QJsonArray posts = postsOf(user.id);
    QStringList avatarPosts, coverPosts;
    for (const QJsonValue& p : posts) {
        const QJsonObject post = p.toObject();
        // The announcement contains the user's name, so this also shows that the right name was
        // put into the text.
        if (post.value(u"content"_s).toString() == u"قام سلمى بتحديث صورة ملفه الشخصي"_s)
            avatarPosts << post.value(u"media_url"_s).toString();
        if (post.value(u"content"_s).toString() == u"قام سلمى بتحديث صورة الغلاف"_s)
            coverPosts << post.value(u"media_url"_s).toString();
    }
    QCOMPARE(avatarPosts.size(), 2);
    QCOMPARE(coverPosts.size(), 2);
    QVERIFY(avatarPosts.contains(avatar));
    QVERIFY(coverPosts.contains(cover));
    // The posts come in no fixed order, so the earlier picture is the one that is not in the row
    // now.
    const QString earlierAvatar =
        avatarPosts.first() == avatar ? avatarPosts.last() : avatarPosts.first();
    // Only the paths are compared. Addresses that differ just in their query would still point at
    // one file, and the new picture would have replaced the old one.
    QVERIFY(QUrl(earlierAvatar).path() != QUrl(avatar).path());
    QCOMPARE(download(earlierAvatar).size(), QSize(512, 512));
    QVERIFY(download(earlierAvatar) != download(avatar));
}

void ImagesTest::samePictureTwiceAnnouncesOnce() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    const auto user = harness.createUser(u"twice"_s, {{u"name"_s, u"رامي"_s}});
    QVERIFY(user.valid());
    signInAs(user);
    // Rendered once and sent twice, so the two uploads are identical byte for byte.
    const auto rendered = test::await(
        Service::cropSquareJpeg(makePicture(900, 900), ProfileImageCropTransform{{}, 1}, 300));
    QVERIFY(rendered.ok());
    ProfileImagePublisher::Options publish;
    publish.media = &processMedia();
    publish.updateProfile = writeProfile;
    ProfileAvatarPublishService service(publish);
    const auto first = test::await(service.publishJpeg(*rendered.value));
    QVERIFY2(first.ok(), qPrintable(first.describe()));
    const auto second = test::await(service.publishJpeg(*rendered.value));
    QVERIFY2(second.ok(), qPrintable(second.describe()));
    // The second publish succeeds and returns the address already in use, which lets a repeated
    // click end like the first.
    QCOMPARE(*second.value, *first.value);
    QCOMPARE(postsOf(user.id).size(), 1);
    QCOMPARE(profileRow(user.id).value(u"avatar_url"_s).toString(), *first.value);
}

// Feeds the avatar flow three files it has to refuse and then cancels the source sheet. One window
// serves the whole slot, so sheets and messages have to be cleared between the runs.
void ImagesTest::flowRefusesLargeAndBrokenFiles() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    const auto user = harness.createUser(u"badfiles"_s, {{u"name"_s, u"هند"_s}});
    QVERIFY(user.valid());
    signInAs(user);
    QMainWindow window;
    auto* screen = new QLabel(u"الملف الشخصي"_s);
    window.setCentralWidget(screen);
    window.resize(800, 700);
    window.show();
    FixedPicker picker;
    const ProfileImageChangeFlow::Pickers pickers{&picker, nullptr};
    ProfileImagePublisher::Options publish;
    publish.media = &processMedia();
    publish.updateProfile = writeProfile;

    // The message is only the beginning of the expected text, since a refusal may add details such
    // as the claimed size.
    struct Case {
        QString file;
        QByteArray bytes;
        QString message;
    };
    QByteArray tooBig = hugeClaimPng();
    // One byte over kMaxBytes. The same file without it passes the size check and is refused only
    // on opening, which is why the two expect different messages.
    tooBig.append('\0');
    const QList<Case> cases{
        {u"big.png"_s, tooBig, u"حجم الصورة كبير جداً. الحد الأقصى 5MB."_s},
        {u"claim.png"_s, hugeClaimPng(), u"فشل فتح الصورة: أبعاد الصورة كبيرة جداً"_s},
        {u"broken.jpg"_s, corruptedJpeg(), u"فشل فتح الصورة: الملف ليس صورة صالحة أو أنه تالف"_s},
    };
    for (const Case& c : cases) {
        // A message left from the case before could satisfy the check below, so it is removed
        // first.
        clearSnackBars(screen);
        QVERIFY(test::waitFor([&] { return !test::findByName(&window, u"imageSourceSheet"_s); }));
        picker.path = writeFile(files, c.file, c.bytes);
        auto flow = ProfileAvatarChangeFlow::start(screen, pickers, publish);
        const auto pending = test::start(std::move(flow));
        QWidget* gallery = nullptr;
        QVERIFY(test::waitFor([&] {
            return (gallery = test::findByName(&window, u"sourceGallery"_s)) &&
                   gallery->isVisible();
        }));
        qobject_cast<QAbstractButton*>(gallery)->click();
        QVERIFY2(pending->wait(20000), qPrintable(c.file));
        // A refused file is an ordinary end: the flow finishes without an error and returns false,
        // and only the snack bar tells the user why.
        QVERIFY(pending->ok());
        QVERIFY(!*pending->value);
        QVERIFY(test::waitFor([&] {
            SnackBar* bar = currentSnackBar(screen);
            return bar && bar->text().startsWith(c.message);
        }));
        test::saveScreenshot(&window, u"profile_image_refused_"_s + c.file.section(u'.', 0, 0));
    }
    // None of the refusals may have reached the point where a change is announced.
    QCOMPARE(postsOf(user.id).size(), 0);

    // Dismissing the source sheet ends the flow without a message.
    clearSnackBars(screen);
    QVERIFY(test::waitFor([&] { return !test::findByName(&window, u"imageSourceSheet"_s); }));
    auto flow = ProfileAvatarChangeFlow::start(screen, pickers, publish);
    const auto pending = test::start(std::move(flow));
    QWidget* cancel = nullptr;
    QVERIFY(test::waitFor([&] {
        return (cancel = test::findByName(&window, u"sourceCancel"_s)) && cancel->isVisible();
    }));
    // The counter already includes the refused files, so the test compares against its value now
    // and not against zero.
    const int asked = picker.asked;
    qobject_cast<QAbstractButton*>(cancel)->click();
    QVERIFY(pending->wait(10000));
    QVERIFY(!*pending->value);
    QCOMPARE(picker.asked, asked);
    QVERIFY(!currentSnackBar(screen));
}

// Opens the confirm page directly with a finished cover, because without a session only the
// publishing step is of interest. The page has to survive the failure and offer another try.
void ImagesTest::publishWithoutSessionShowsRetry() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    // The local scope ends only this client's session. Earlier slots sign in on the same client,
    // so this cannot be left out.
    test::await(SupabaseService::instance().client().auth().signOut(supabase::SignOutScope::Local));
    QMainWindow window;
    auto* screen = new QLabel(u"الملف الشخصي"_s);
    window.setCentralWidget(screen);
    window.resize(600, 700);
    window.show();
    const auto rendered = test::await(
        Service::cropRectPng(makePicture(1200, 400), ProfileImageCropRectTransform{{}, 1}));
    QVERIFY(rendered.ok());
    ProfileImagePublisher::Options publish;
    publish.media = &processMedia();
    publish.updateProfile = writeProfile;
    auto* confirm = new ProfileCoverConfirmPage(*rendered.value, publish);
    const PageResult pushed = Navigator::of(screen).push(confirm);
    QVERIFY(test::waitFor([&] { return confirm->isVisible(); }));
    // The window is 600 wide, so the preview is 520 wide and 173.33 high, which is cut to 173
    // whole pixels.
    QCOMPARE(confirm->preview()->size(), QSize(520, 173));
    // Set up before the click so that a failure reported at once is not missed.
    QSignalSpy finished(confirm, &ProfileImageConfirmPage::publishFinished);
    test::click(confirm->publishButton());
    // The signal alone is not enough: the button text and the back button are checked next and
    // belong to the idle state.
    QVERIFY(test::waitFor([&] { return finished.count() == 1 && !confirm->isBusy(); }));
    QCOMPARE(confirm->publishButton()->text(), u"إعادة المحاولة"_s);
    QCOMPARE(confirm->errorLabel()->text(), u"فشل النشر: لم يتم العثور على المستخدم الحالي"_s);
    QVERIFY(confirm->errorLabel()->isVisible());
    QVERIFY(confirm->backButton()->isEnabled());
    test::saveScreenshot(&window, u"profile_cover_confirm_failed_600"_s);
    test::click(confirm->backButton());
    QVERIFY(test::waitFor([&] { return pushed.isDone(); }));
    // Leaving after a failure gives the caller false, so it does not treat the picture as changed.
    QCOMPARE(pushed.value().toBool(), false);
}

void ImagesTest::pictureFoldersBelongToTheirOwner_data() {
    // %1 is the owner's id, %2 the other user's; the other user writes.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("upsert");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("own avatar folder") << u"avatars/%2/a.jpg"_s << false << true;
    QTest::newRow("own cover folder, upsert") << u"covers/%2/c.png"_s << true << true;
    // There is no new.jpg yet and upsert is off, so the refusal can only be about the folder.
    QTest::newRow("someone else's folder") << u"avatars/%1/new.jpg"_s << false << false;
    // With upsert on, the existing file is no reason to refuse, so this row tests ownership and
    // not a name clash.
    QTest::newRow("replacing someone else's picture") << u"avatars/%1/taken.jpg"_s << true << false;
    // The folder belongs to the writer, yet a further level below it is not accepted: the picture
    // has to lie directly in it.
    QTest::newRow("a folder deeper in one's own") << u"covers/%2/x/c.png"_s << false << false;
    QTest::newRow("someone else's flat avatar") << u"avatars/%1.jpg"_s << true << false;
}

// Uploads straight to storage, past the app's own publishing code, so the answers are those of the
// server's rules.
void ImagesTest::pictureFoldersBelongToTheirOwner() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    QFETCH(QString, path);
    QFETCH(bool, upsert);
    QFETCH(bool, allowed);
    // Two separate clients, both signed in at once and independent of the process-wide session.
    // The users are new for each row, so no file from an earlier row is in the way.
    test::SignedInClient owner(harness, harness.createUser(u"folder-owner"_s));
    test::SignedInClient other(harness, harness.createUser(u"folder-other"_s));
    QVERIFY2(owner.ok() && other.ok(), qPrintable(owner.error() + other.error()));
    const QByteArray original = encode(makePicture(40, 40), "jpeg");
    supabase::FileOptions options;
    options.contentType = u"image/jpeg"_s;
    // The owner's own pictures, which the other user tries to replace.
    for (const QString& own : {u"avatars/%1/taken.jpg"_s, u"avatars/%1.jpg"_s}) {
        const auto put = test::await(
            owner->storage().from(u"media"_s).upload(own.arg(owner.userId()), original, options));
        QVERIFY2(put.ok(), qPrintable(put.describe()));
    }
    // Replaced by name: arg() would fill the lowest placeholder present with the first id.
    const QString target =
        QString(path).replace(u"%1"_s, owner.userId()).replace(u"%2"_s, other.userId());
    options.upsert = upsert;
    // Another size than the owner's 40 × 40 picture, so the bytes differ and a replacement would
    // be noticed.
    const QByteArray intruding = encode(makePicture(60, 60), "jpeg");
    const auto put =
        test::await(other->storage().from(u"media"_s).upload(target, intruding, options));
    QVERIFY2(put.ok() == allowed, qPrintable(put.describe()));
    if (target.contains(owner.userId())) {
        // Whatever the answer, the owner's bytes are still there.
        const auto kept = test::await(owner->storage().from(u"media"_s).download(target));
        // For new.jpg the owner never stored anything, so the download fails and there is nothing
        // to compare. For taken.jpg and the flat avatar the owner's original bytes have to come
        // back.
        if (kept.ok())
            QCOMPARE(*kept.value, original);
    }
}

} // namespace halvio

HALVIO_TEST_MAIN(halvio::ImagesTest)
#include "images_test.moc"
