// The baseline of the start-up benchmark: a bare Qt window with one Arabic label. Prints
// "halvio-first-page bare <ms>" once the label has been painted (after its processor time,
// "halvio-first-page-cpu <ms>"), then quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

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
                // Every thread's processor time until now, as the program prints its own.
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                const auto ms = [](const timeval& t) {
                    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
                };
                std::printf("halvio-first-page-cpu %.3f\n",
                            ms(usage.ru_utime) + ms(usage.ru_stime));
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
