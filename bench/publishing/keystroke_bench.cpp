// One keystroke in each composer over a 2,000-character text with mentions and hashtags: from
// the key event until the field has handled it, what it started at once has run and the field
// has painted it (95th percentile of 300 Arabic letters), beside a bare text field and the
// fixed reference loop taken before and after, with the load average. Against a running
// halvio-backend (bench/publishing/keystroke.sh starts one).

#include "app/composer/composer_services.h"
#include "app/composer/composer_text_section.h"
#include "app/composer/new_post_sheet.h"
#include "app/home/app_services.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/publishing_context.h"
#include "bench/support/percentile.h"
#include "bench/support/reference_loop.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/kept_text_layouts.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKeys = 300;
constexpr qsizetype kTextLength = 2000;

using halvio::bench::percentile;

QString longText() {
    QString text;
    for (int i = 0; text.size() < kTextLength; ++i)
        text += u"نص المنشور رقم %1 مع @صديق_%1 و #وسم_%1 "_s.arg(i);
    text.truncate(kTextLength - 1);
    return text + u' ';
}

// Types kKeys letters at the field's end, each as a key event of the window's, and gives each
// key's time until handled and painted.
QList<double> type(QPlainTextEdit* field, bool settleFirst = true) {
    // What the sheet or the services started reading when they were made is answered first,
    // unless the keys are meant to meet it.
    if (settleFirst)
        QTest::qWait(1500);
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    const QString letters = u"منشور تجريبي من ليلى "_s;
    QList<double> ms;
    for (int i = 0; i < kKeys; ++i) {
        const QChar letter = letters.at(i % letters.size());
        QElapsedTimer clock;
        clock.start();
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        // What the key posted runs before the next key would be read.
        QApplication::processEvents();
        field->viewport()->repaint();
        ms.append(double(clock.nsecsElapsed()) / 1e6);
    }
    return ms;
}

void report(const char* name, const QList<double>& ms) {
    std::printf("%-44s p50 %6.2f ms  p95 %6.2f ms  max %7.2f ms (goal p95 under 4)\n", name,
                percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/publishing/keystroke.sh\n");
        return 2;
    }
    halvio::test::SignedInClient author(harness, harness.createUser(u"bench-keystroke"_s));
    if (!author.ok())
        return 2;
    const std::shared_ptr<halvio::AppServices> root =
        halvio::AppServices::forClient(author.client());

    std::printf("%s\n", qPrintable(halvio::bench::ReferenceLoop::describe(
                            halvio::bench::ReferenceLoop::measure())));
    QWidget window;
    window.resize(900, 900);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const QString text = longText();
    {
        // The anchor: a bare field of the same size and text, with nothing of the composers'.
        auto* bare = new QPlainTextEdit(&window);
        bare->resize(876, 120);
        QFont font = bare->font();
        font.setPixelSize(18);
        bare->setFont(font);
        bare->show();
        bare->setPlainText(text);
        report("bare text field, 2,000 characters:", type(bare));
        delete bare;
    }
    {
        // The same, keeping each paragraph's shaped glyphs after its layout as the composers do.
        auto* bare = new QPlainTextEdit(&window);
        bare->resize(876, 120);
        QFont font = bare->font();
        font.setPixelSize(18);
        bare->setFont(font);
        halvio::KeptTextLayouts::keep(bare->document());
        bare->show();
        bare->setPlainText(text);
        report("bare text field, layouts kept:", type(bare));
        delete bare;
    }
    {
        auto* sheet = new halvio::NewPostSheet({}, root->composer(), &window);
        sheet->resize(900, 850);
        sheet->show();
        sheet->setText(text);
        report("draft composer, 2,000 characters:", type(sheet->textSection()->activeTextField()));
        delete sheet;
    }
    {
        auto* sheet =
            new halvio::NewSpacePostSheet({}, {}, {}, {}, {}, root->publishing().sheet, &window);
        sheet->resize(900, 850);
        sheet->show();
        sheet->setText(text);
        report("main composer, 2,000 characters:", type(sheet->activeTextField()));
        delete sheet;
    }
    {
        // Typed as soon as the main composer opens, as a user does: what its first loads do
        // when they come back lands between the keys.
        auto* sheet =
            new halvio::NewSpacePostSheet({}, {}, {}, {}, {}, root->publishing().sheet, &window);
        sheet->resize(900, 850);
        sheet->show();
        report("main composer, typed as it opens:", type(sheet->activeTextField(), false));
        delete sheet;
    }
    {
        // The draft composer's write of each key on its own.
        halvio::Box& box = *root->composer().box;
        QList<double> ms;
        for (int i = 0; i < kKeys; ++i) {
            QElapsedTimer clock;
            clock.start();
            box.putWithoutSync(u"bench_keystroke_text"_s, QString(text + QString::number(i)));
            ms.append(double(clock.nsecsElapsed()) / 1e6);
        }
        report("one box write of the text:", ms);
    }
    std::printf("%s\n", qPrintable(halvio::bench::ReferenceLoop::describe(
                            halvio::bench::ReferenceLoop::measure())));
    author.settle();
    return 0;
}
