/*
 * Shows short messages one at a time at the bottom of a window. showSnackBar() finds or creates
 * the window's queue, which makes a SnackBar for the front message, places it through Overlay and
 * then starts its timer. Timeout, the action button and the hide and clear functions all end in
 * dismiss(), whose signal makes the queue remove the bar and schedule the next one. The functions
 * that only query or hide never create a queue.
 */
#include "platform/ui/snack_bar.h"

#include "platform/ui/overlay.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>

namespace halvio {

namespace {

const int kMargin = 16;
const int kMaxWidth = 600;

// The per-window queue, a child of the window.
class SnackBarQueue : public QObject {
public:
    explicit SnackBarQueue(QWidget* window)
        : QObject(window)
        , m_window(window) {
        setObjectName(QStringLiteral("halvioSnackBarQueue"));
    }

    // Looks the queue up by object name among the window's direct children, so the name must match
    // the one set in the constructor. Returns null for a null context, or when there is no queue
    // and `create` is false.
    static SnackBarQueue* of(QWidget* context, bool create) {
        if (!context)
            return nullptr;
        QWidget* window = context->window();
        auto* queue = window->findChild<SnackBarQueue*>(QStringLiteral("halvioSnackBarQueue"),
                                                        Qt::FindDirectChildrenOnly);
        if (!queue && create)
            queue = new SnackBarQueue(window);
        return queue;
    }

    void enqueue(const QString& text, SnackBarOptions options) {
        m_pending.push_back({text, std::move(options)});
        // With a bar up, the message just waits; the dismissed handler fetches it later.
        if (!m_current)
            showNext();
    }

    SnackBar* current() const { return m_current; }
    const QString& lastShown() const { return m_lastShown; }

    void clear() {
        // Emptied before the dismissal, so the showNext() that follows it finds nothing to show.
        m_pending.clear();
        if (m_current)
            m_current->dismiss();
    }

private:
    void showNext() {
        if (m_pending.empty())
            return;
        auto [text, options] = std::move(m_pending.front());
        m_pending.pop_front();
        m_lastShown = text;
        auto* bar = new SnackBar(text, std::move(options));
        m_current = bar;
        connect(bar, &SnackBar::dismissed, this, [this, bar] {
            if (m_current == bar)
                m_current = nullptr;
            Overlay::remove(bar);
            // The next one comes from the event loop, after the action's own effects.
            QTimer::singleShot(0, this, [this] {
                // A message queued between the dismissal and this call may already have put up a
                // bar; without the check a second would cover it.
                if (!m_current)
                    showNext();
            });
        });
        // In a 1000 by 700 window the bar is 600 wide at x = 200, and a height of 50 puts it at y
        // = 634. A window 400 wide leaves 368, at x = 16. The height is asked for at that width
        // because the text wraps.
        Overlay::insert(m_window, bar, [](const QSize& size, QWidget* entry) {
            const int w = qMin(size.width() - 2 * kMargin, kMaxWidth);
            const int h =
                entry->hasHeightForWidth() ? entry->heightForWidth(w) : entry->sizeHint().height();
            return QRect((size.width() - w) / 2, size.height() - kMargin - h, w, h);
        });
        // Started only now, so time spent waiting in the queue doesn't count.
        bar->start();
    }

    QWidget* m_window;
    std::deque<std::pair<QString, SnackBarOptions>> m_pending;
    // Null means no bar is up and the next message may be shown; it also clears itself if the bar
    // is destroyed elsewhere.
    QPointer<SnackBar> m_current;
    QString m_lastShown;
};

} // namespace

SnackBar::SnackBar(const QString& text, SnackBarOptions options, QWidget* parent)
    : QFrame(parent)
    , m_options(std::move(options))
    , m_label(new QLabel(text, this))
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    const ThemeData& theme = ThemeData::of(this);
    // Resolved once here, since paintEvent() reads the colour straight from the options.
    if (!m_options.background.isValid())
        m_options.background = theme.colors.snackBarBackground;
    m_radius = theme.radii.snackBar;
    const QColor fg =
        m_options.textColor.isValid() ? m_options.textColor : theme.colors.snackBarText;
    QPalette pal = palette();
    // The label draws with WindowText and the action button with ButtonText; both inherit this
    // palette.
    pal.setColor(QPalette::WindowText, fg);
    pal.setColor(QPalette::ButtonText, fg);
    setPalette(pal);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 8, 12);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    // Markup in a message appears literally instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label, 1);
    if (!m_options.actionLabel.isEmpty()) {
        m_button = new QPushButton(m_options.actionLabel, this);
        m_button->setObjectName(QStringLiteral("snackBarAction"));
        m_button->setFlat(true);
        m_button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(m_button, 0, Qt::AlignVCenter);
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (m_dismissed)
                return;
            // Runs while this bar is still current, so a snack bar requested by the action queues
            // behind it. If the action hides the bar itself, the dismiss() below does nothing.
            if (m_options.action)
                m_options.action();
            dismiss();
        });
    } else {
        layout->setContentsMargins(16, 14, 16, 14);
    }
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
}

void SnackBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A new text size while the bar shows: it takes the height its text now needs.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QTimer::singleShot(0, this, [this] { Overlay::relayout(this); });
}

QString SnackBar::text() const {
    return m_label->text();
}

void SnackBar::start() {
    // Zero or a negative duration starts no timer: the bar stays until it is dismissed some other
    // way.
    if (m_options.durationMs > 0)
        m_timer->start(m_options.durationMs);
}

void SnackBar::dismiss() {
    // Several paths can lead here for one bar; the flag lets the signal out once, so the queue
    // removes the bar once.
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_timer->stop();
    Q_EMIT dismissed();
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget's background is translucent, so the area outside the rounded corners stays
    // see-through.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_options.background);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

void showSnackBar(QWidget* context, const QString& text, SnackBarOptions options) {
    if (auto* queue = SnackBarQueue::of(context, true))
        queue->enqueue(text, std::move(options));
}

SnackBar* currentSnackBar(QWidget* context) {
    auto* queue = SnackBarQueue::of(context, false);
    return queue ? queue->current() : nullptr;
}

QString lastSnackBarText(QWidget* context) {
    auto* queue = SnackBarQueue::of(context, false);
    return queue ? queue->lastShown() : QString();
}

void hideCurrentSnackBar(QWidget* context) {
    if (SnackBar* bar = currentSnackBar(context))
        bar->dismiss();
}

void clearSnackBars(QWidget* context) {
    if (auto* queue = SnackBarQueue::of(context, false))
        queue->clear();
}

} // namespace halvio
