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

    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* m_list = nullptr;

    static QWidget* row(const QString& name) {
        auto* row = new QWidget;
        row->setObjectName(name);
        auto* layout = new QVBoxLayout(row);
        layout->addWidget(new QLabel(name));
        return row;
    }
    QWidget* visibleRow() const {
        for (auto* w : m_window->findChildren<QWidget*>())
            if (w->objectName().startsWith(u"row") && w->isVisible())
                return w;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_list = new QVBoxLayout(m_window.get());
        m_window->resize(300, 200);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    // A page that ends its load in the last pass of the wait puts its rows into a visible
    // layout, which shows them only by a queued call; they are on screen when the wait returns.
    void rowsAddedInTheLastPassAreShown() {
        bool loaded = false;
        int checks = 0;
        QVERIFY(test::waitFor([&] {
            if (++checks == 2 && !loaded) {
                m_list->addWidget(row(QStringLiteral("عدد الزيارات: 2")));
                loaded = true;
            }
            return loaded;
        }));
        QVERIFY(test::findByText(m_window.get(), QStringLiteral("عدد الزيارات: 2")));
    }

    // What was queued behind the pass that met the condition can undo it (a list building the
    // row again): the wait goes on, and the row it hands back is the one on screen.
    void aConditionUndoneByWhatWasQueuedIsWaitedFor() {
        int checks = 0;
        QWidget* found = nullptr;
        QWidget* rebuilt = nullptr;
        QVERIFY(test::waitFor([&] {
            if (++checks == 2) {
                QWidget* first = row(QStringLiteral("row first"));
                m_list->addWidget(first);
                first->show();
                QMetaObject::invokeMethod(
                    m_window.get(),
                    [&, first] {
                        first->hide();
                        rebuilt = row(QStringLiteral("row again"));
                        m_list->addWidget(rebuilt);
                    },
                    Qt::QueuedConnection);
            }
            found = visibleRow();
            return found != nullptr;
        }));
        QVERIFY(rebuilt);
        QCOMPARE(found, rebuilt);
        QVERIFY(found->isVisible());
    }
};

int runWaitForTest(int argc, char** argv) {
    WaitForTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "wait_for_test.moc"
