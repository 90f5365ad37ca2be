/*
 * Decodes the picked bytes, lets the user crop the picture and passes the rendered result to a
 * confirm page. The constructor shows a spinner and queues decodeBytes(), which swaps in the
 * subclass's cropper; the first transformReported() then enables the next button. _goNext()
 * renders, pushes the confirm page and closes this page with true only if that one did. The queued
 * start matters because makeCropper() belongs to the subclass, which is not yet built while this
 * constructor runs.
 */
#include "app/profiles/images/profile_image_edit_page.h"

#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/profiles/images/profile_image_cropper.h"
#include "app/profiles/images/profile_image_editor_theme.h"
#include "app/profiles/images/profile_image_processing_service.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ProfileImageEditPage::ProfileImageEditPage(QByteArray bytes, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_bytes(std::move(bytes))
    , m_body(new QWidget(this))
    , m_stack(new QStackedLayout(m_body))
    , m_cancel(new QPushButton(u"إلغاء"_s, this))
    , m_next(new QPushButton(u"التالي"_s, this))
    , m_nextSpinner(new ButtonSpinner(m_next, Qt::white, 18)) {
    ProfileImageEditorTheme::applyPage(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ProfileImageEditorTheme::appBar(title, this));
    auto* spinner = new LoadingSpinner(32, ProfileImageEditorTheme::accent, 3, m_body);
    auto* spinnerHost = new QWidget(m_body);
    auto* spinnerLayout = new QVBoxLayout(spinnerHost);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The first widget added to an empty stacked layout becomes the current one, so the spinner
    // shows until the cropper replaces it.
    m_stack->addWidget(spinnerHost);
    // The cropper is sized from the body, which is the page without its bar and buttons, so it is
    // the body's resizes that have to be watched.
    m_body->installEventFilter(this);
    layout->addWidget(m_body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 10, 16, 16);
    buttons->setSpacing(12);
    m_cancel->setObjectName(u"editCancel"_s);
    m_next->setObjectName(u"editNext"_s);
    ProfileImageEditorTheme::styleSecondary(m_cancel);
    ProfileImageEditorTheme::stylePrimary(m_next);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_next, 1);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { Navigator::of(this).pop(QVariant(false)); });
    connect(m_next, &QPushButton::clicked, this,
            [this] { spawn(_goNext(), u"profile image render"_s); });
    updateButtons();
    // After construction: the decoded picture goes to the subclass's cropper.
    QTimer::singleShot(0, this, [this] { spawn(decodeBytes(), u"profile image decode"_s); });
}

ProfileImageEditPage::~ProfileImageEditPage() = default;

QCoro::Task<> ProfileImageEditPage::decodeBytes() {
    // The page may be closed during the decode; after the wait `self` has to be checked before any
    // member is used.
    QPointer self{this};
    QImage image;
    QString failure;
    try {
        const QByteArray bytes = m_bytes;
        image = co_await ProfileImageProcessingService::decode(bytes);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // Covers both an exception and a decoder that returned a null image; in the second case
    // `failure` is empty and the message ends after its prefix.
    if (image.isNull()) {
        showSnackBar(this, u"فشل فتح الصورة: "_s + failure);
        Navigator::of(this).pop(QVariant(false));
        co_return;
    }
    // Stored before the cropper is made, because updateButtons() keeps the next button disabled
    // while m_image is null.
    m_image = std::move(image);
    m_bytes.clear(); // the decoded picture is all the page needs from now on
    m_cropper = makeCropper(m_image);
    m_stack->addWidget(m_cropper);
    // Adding a second widget does not switch the stack, so the cropper has to be made current.
    m_stack->setCurrentWidget(m_cropper);
    // Resizes that came before the cropper existed were skipped by eventFilter(), so it gets the
    // present size here.
    sizeCropper(QSizeF(m_body->size()));
}

bool ProfileImageEditPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body && event->type() == QEvent::Resize && m_cropper)
        sizeCropper(QSizeF(m_body->size()));
    return QWidget::eventFilter(watched, event);
}

void ProfileImageEditPage::transformReported() {
    m_hasTransform = true;
    updateButtons();
}

void ProfileImageEditPage::updateButtons() {
    // Three conditions: a transform has been reported, no render is running and the picture is
    // decoded. _goNext() tests the same three again before it starts.
    m_next->setEnabled(m_hasTransform && !m_busy && !m_image.isNull());
    m_nextSpinner->setRunning(m_busy);
    m_next->setText(m_busy ? QString() : u"التالي"_s);
}

QCoro::Task<> ProfileImageEditPage::_goNext() {
    if (!m_hasTransform || m_image.isNull() || m_busy)
        co_return;
    QPointer self{this};
    m_busy = true;
    updateButtons();
    QByteArray output;
    QString failure;
    try {
        // This copy lives in the coroutine, so the image passed to render() does not hang on the
        // page's field during the wait.
        const QImage image = m_image;
        output = co_await render(image);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // Cleared before the confirm page is pushed, so a user who comes back from it can adjust the
    // crop and go on again.
    m_busy = false;
    updateButtons();
    // An empty result counts as a failure even without an exception; the page stays open and the
    // crop is kept.
    if (output.isEmpty()) {
        showSnackBar(this, u"فشل معالجة الصورة: "_s + failure);
        co_return;
    }
    const PageResult pushed = Navigator::of(this).push(makeConfirmPage(output));
    const QVariant published = co_await pushed;
    if (!self)
        co_return;
    // Passes the success on to whoever pushed this page. After any other result the page stays,
    // ready for more editing.
    if (published.toBool())
        Navigator::of(this).pop(QVariant(true));
}

} // namespace halvio
