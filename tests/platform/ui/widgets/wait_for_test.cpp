#include "tests/support/test_support.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace halvio;

// The shared wait, as the screen tests use it: wait for a page's state, then look at its widgets.
class WaitForTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A page that ends its load in the last pass of the wait puts its rows into a visible
    // layout, which shows them only by a queued call; they are on screen when the wait returns.
    void rowsAddedInTheLastPassAreShown() {
        auto window = std::make_unique<QWidget>();
        auto* list = new QVBoxLayout(window.get());
        window->resize(300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        bool loaded = false;
        int checks = 0;
        QVERIFY(test::waitFor([&] {
            if (++checks == 2 && !loaded) {
                auto* row = new QWidget;
                auto* rowLayout = new QVBoxLayout(row);
                rowLayout->addWidget(new QLabel(QStringLiteral("عدد الزيارات: 2")));
                list->addWidget(row);
                loaded = true;
            }
            return loaded;
        }));
        QVERIFY(test::findByText(window.get(), QStringLiteral("عدد الزيارات: 2")));
    }
};

int runWaitForTest(int argc, char** argv) {
    WaitForTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "wait_for_test.moc"
