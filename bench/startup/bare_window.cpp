// The baseline of the start-up benchmark: a bare Qt window with one Arabic label. Prints
// "halvio-first-page bare <ms>" once the label has been painted, then quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer clock)
        : m_clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("halvio-first-page bare %lld\n",
                            static_cast<long long>(m_clock.elapsed()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QLabel label(QStringLiteral("مرحبا بك في هالفيو"));
    label.setAlignment(Qt::AlignCenter);
    label.setGeometry(10, 10, 1280, 720);
    FirstPaint probe(clock);
    label.installEventFilter(&probe);
    label.show();
    return app.exec();
}
