// The main composer (bench/publishing/composer.sh starts a halvio-backend): the time from
// building the sheet on a 10,000-character draft with 50 inline links to its first paint, the
// 95th percentile of one keystroke's time until the text field has painted it, and the time
// from pressing publish with four 3 MB pictures and a voice clip until a second client's feed
// read lists the post. Load: a 900 x 900 window; pictures of 1160 x 860 pixels of noise as PNG
// (about 3 MB each).

#include "app/home/app_services.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_parts.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_context.h"
#include "app/publishing/publishing_drafts.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using halvio::PublishingRules;

namespace {

// The index is the count times p, cut to a whole number: 60 keystrokes at 0.95 give index 57, five
// rounds at 0.5 give index 2. The cap matters for p = 1, which would otherwise point one past the
// end.
double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.isEmpty()
               ? 0
               : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * p)));
}

// A PNG of noise: it does not compress, so it stays about 3 MB.
QString noisePicture(const QString& dir, int index) {
    // 1160 * 860 is 997,600 pixels; at three colour bytes each, that is about 2.99 million bytes
    // before the PNG overhead.
    QImage image(1160, 860, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The random value fills the colour bytes, and the OR sets the top byte to 0xFF, as
        // Format_RGB32 expects.
        for (int x = 0; x < image.width(); ++x)
            line[x] = rng->generate() | 0xFF000000u;
    }
    const QString path = dir + u"/bench_%1.png"_s.arg(index);
    image.save(path, "PNG");
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/publishing/composer.sh\n");
        return 2;
    }
    // Publishing and reading use separate clients, so the reader finds the post only once the
    // backend returns it.
    halvio::test::SignedInClient author(harness, harness.createUser(u"bench-composer"_s));
    halvio::test::SignedInClient reader(harness, harness.createUser(u"bench-reader"_s));
    if (!author.ok() || !reader.ok())
        return 2;
    const std::shared_ptr<halvio::AppServices> root =
        halvio::AppServices::forClient(author.client());
    const halvio::NewSpacePostSheet::Services services = root->publishing().sheet;

    // The long draft and its links.
    QString draft;
    std::optional<QJsonObject> meta;
    // Each link's offset is the draft's length before its label is added. The first label has 6
    // characters and a space, so the second starts at 7. `meta` is fed back in on each pass and
    // collects all 50 links; the labels must therefore stay at the front, with the filler after
    // them.
    for (int i = 0; i < 50; ++i) {
        const QString label = u"رابط %1"_s.arg(i);
        const int start = int(draft.size());
        draft += label + u' ';
        meta = PublishingRules::buildUpdatedLinkMeta(meta, start + int(label.size()), label, {},
                                                     start, u"https://example.com/%1"_s.arg(i));
    }
    // The filler may overshoot, so the draft is then cut to exactly 10,000. The links take up 390
    // characters at the start and are not touched by the cut.
    while (draft.size() < 10000)
        draft += u"نص طويل للمسودة "_s;
    draft.truncate(10000);
    // Stored under the author's id and the plain route before a sheet is built. The links are not
    // part of this save; each round hands them over through setLinkState.
    halvio::PublishingDrafts(*services.composer.box, author.userId(),
                             {PublishingRules::Route::Plain, {}})
        .save(draft, {}, {});

    QWidget window;
    window.resize(900, 900);
    window.show();
    QList<double> opened, keys, listed;
    QTemporaryDir dir;
    QStringList pictures;
    // Made once, so generating noise is not timed, and the same four files serve every round. The
    // temporary directory must last until the final publish has read them.
    for (int i = 0; i < 4; ++i)
        pictures.append(noisePicture(dir.path(), i));
    const QString clip = dir.path() + u"/clip.m4a"_s;
    {
        // 204,800 bytes of one letter, which gives the upload a size but is no playable sound. The
        // enclosing block closes the file, and so flushes it, before a round uses it.
        QFile f(clip);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(200 * 1024, 'a'));
    }
    for (int round = -1; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto* sheet = new halvio::NewSpacePostSheet({}, {}, {}, {}, {}, services, &window);
        sheet->resize(900, 850);
        sheet->show();
        // Applied before the first paint, so the cost of showing 50 links is inside the measured
        // time.
        sheet->setLinkState({u"https://example.com/0"_s, meta, u"رابط 49"_s});
        // Forces the paint at once, so the time below runs from the constructor call to a finished
        // paint.
        sheet->repaint();
        const double firstPaint = double(clock.nsecsElapsed()) / 1e6;
        QPlainTextEdit* field = sheet->activeTextField();
        field->setFocus();
        QList<double> steps;
        // Each key has its own timer. keyClick delivers press and release directly, and the
        // repaint goes to the viewport because that is where a QPlainTextEdit draws its text.
        for (int i = 0; i < 60; ++i) {
            QElapsedTimer key;
            key.start();
            QTest::keyClick(field, Qt::Key_A);
            field->viewport()->repaint();
            steps.append(double(key.nsecsElapsed()) / 1e6);
        }
        // The short text replaces the long draft, so the publish time is mostly about the media.
        // All content is set before the publish clock starts.
        sheet->setText(u"منشور القياس %1"_s.arg(round));
        sheet->setMediaFiles(pictures);
        sheet->_keepVoiceClip(clip, 5);
        // Connected before the publish starts, so the signal that carries the post id is recorded.
        QSignalSpy finished(sheet, &halvio::NewSpacePostSheet::publishFinished);
        QElapsedTimer publish;
        publish.start();
        // Runs the task without awaiting it; its end is learned from the signal, with a limit of
        // two minutes.
        halvio::spawn(sheet->_publishPostWithOptions({}));
        if (!finished.wait(120000))
            return 1;
        const QString postId = finished.first().first().toString();
        // An empty id is taken as a failed publish and ends the run.
        if (postId.isEmpty())
            return 1;
        halvio::test::TestPosts readerPosts(reader.client());
        bool seen = false;
        // Reads follow each other without a pause, so the result is precise to about one feed
        // read. A failed read counts as an empty page and is tried again; the 60 seconds run from
        // the press, not from the end of the publish.
        while (!seen && publish.elapsed() < 60000) {
            auto page = halvio::test::await(readerPosts.pages.fetchPostsPaginated());
            for (const halvio::Post& p : page.valueOr({}))
                seen = seen || p.id == postId;
        }
        const double untilListed = double(publish.nsecsElapsed()) / 1e6;
        // Each round starts with no earlier sheet in the window; the short wait lets its leftover
        // events run first.
        delete sheet;
        QTest::qWait(50);
        if (round < 0)
            continue;
        opened.append(firstPaint);
        // One 95th percentile is kept per round, so the printed keystroke figure is the median of
        // those and not a percentile over all keystrokes.
        keys.append(percentile(steps, 0.95));
        listed.append(untilListed);
    }
    std::printf("%d rounds, 900 x 900, medians\n", rounds);
    std::printf("sheet on a 10000-character draft, 50 links, first paint: %8.1f ms\n",
                percentile(opened, 0.5));
    std::printf("keystroke to paint p95 (60 keys):                       %8.1f ms\n",
                percentile(keys, 0.5));
    std::printf("4 pictures of ~3 MB and a clip until another client lists: %6.0f ms\n",
                percentile(listed, 0.5));
    // Both clients are settled here, while the harness and its backend still exist.
    author.settle();
    reader.settle();
    return 0;
}
