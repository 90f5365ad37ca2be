/*
 * Shows the rendered picture and publishes it through the subclass's publishBytes(). A click on
 * the publish button starts _publish(), which sets m_busy and m_error around the wait;
 * updateState() derives the buttons, the spinner and the error line from those two fields, so it
 * has to run after either changes. Success closes the page with true, while a failure leaves it
 * open for another attempt with the same bytes.
 */
#include "app/profiles/images/profile_image_confirm_page.h"

#include "app/core/button_spinner.h"
#include "app/core/error_utils.h"
#include "app/profiles/images/profile_image_editor_theme.h"
#include "app/profiles/images/profile_image_preview.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The initialisers run in the order the header declares the members: m_bytes has to be filled
// before the preview decodes it, and m_publish has to exist before the spinner is attached to it.
// Keep that order when adding fields.
ProfileImageConfirmPage::ProfileImageConfirmPage(QByteArray bytes, const QString& title,
                                                 bool circle, QWidget* parent)
    : QWidget(parent)
    , m_bytes(std::move(bytes))
    , m_preview(new ProfileImagePreview(QImage::fromData(m_bytes), circle))
    , m_errorLabel(new QLabel(this))
    , m_back(new QPushButton(u"رجوع للتعديل"_s, this))
    , m_publish(new QPushButton(u"نشر"_s, this))
    , m_spinner(new ButtonSpinner(m_publish, Qt::white, 18)) {
    ProfileImageEditorTheme::applyPage(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ProfileImageEditorTheme::appBar(title, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(0);
    auto* card = new QFrame(this);
    card->setObjectName(u"confirmCard"_s);
    ProfileImageEditorTheme::styleCard(card);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 30));
    card->setGraphicsEffect(shadow);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    m_preview->setParent(card);
    cardLayout->addWidget(m_preview, 0, Qt::AlignCenter);
    // Equal stretches above and below keep the card centred in whatever height the error line and
    // the buttons leave.
    body->addStretch(1);
    body->addWidget(card, 0, Qt::AlignCenter);
    body->addStretch(1);

    m_errorLabel->setObjectName(u"publishError"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    ProfileImageEditorTheme::styleError(m_errorLabel);
    m_errorLabel->hide();
    body->addWidget(m_errorLabel);
    body->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_back->setObjectName(u"confirmBack"_s);
    m_publish->setObjectName(u"confirmPublish"_s);
    ProfileImageEditorTheme::styleSecondary(m_back);
    ProfileImageEditorTheme::stylePrimary(m_publish);
    buttons->addWidget(m_back, 1);
    buttons->addWidget(m_publish, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    connect(m_back, &QPushButton::clicked, this,
            [this] { Navigator::of(this).pop(QVariant(false)); });
    connect(m_publish, &QPushButton::clicked, this,
            [this] { spawn(_publish(), u"profile image publish"_s); });
    updateState();
}

ProfileImageConfirmPage::~ProfileImageConfirmPage() = default;

void ProfileImageConfirmPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QWidget* host = window() ? window() : this;
    // Never wider than the rule allows, yet shrinkable: a fixed size would keep the window
    // from narrowing.
    m_preview->setMinimumSize(previewSize(0));
    // The limit follows the width of the whole window, not of this page, and the layout may pick
    // any size between the two bounds.
    m_preview->setMaximumSize(previewSize(host->width()));
    m_preview->updateGeometry();
}

void ProfileImageConfirmPage::updateState() {
    // Going back is blocked during an attempt as well, so this button cannot close the page while
    // a publish is running.
    m_back->setEnabled(!m_busy);
    m_publish->setEnabled(!m_busy);
    m_spinner->setRunning(m_busy);
    // Busy wins over the error: the text is blank while the spinner runs, then "نشر" if no error
    // is stored, or "إعادة المحاولة" after a failure.
    m_publish->setText(m_busy ? QString() : m_error.isEmpty() ? u"نشر"_s : u"إعادة المحاولة"_s);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_errorLabel->setText(u"فشل النشر: "_s + m_error);
}

QCoro::Task<> ProfileImageConfirmPage::_publish() {
    if (m_busy)
        co_return;
    // The page may be destroyed while the upload is awaited; `self` turns null then, and no member
    // may be touched after that.
    QPointer self{this};
    m_busy = true;
    m_error.clear();
    updateState();
    QString failure;
    bool ok = false;
    try {
        // The copy belongs to the coroutine, so the data does not depend on the page's own field
        // during the wait.
        const QByteArray bytes = m_bytes;
        // The returned string is not used: finishing without an exception is what counts as
        // success.
        co_await publishBytes(bytes);
        ok = true;
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
        // updateState() reads an empty m_error as "no failure", so an exception without text needs
        // a substitute, or neither the error line nor the retry label would appear.
        if (failure.isEmpty())
            failure = u"خطأ غير معروف"_s;
    }
    if (!self)
        co_return;
    // Emitted before the fields change, so after a failure a directly connected slot still sees
    // isBusy() as true and lastError() as empty.
    Q_EMIT publishFinished(ok);
    if (ok) {
        // m_busy stays true on this path, which keeps both buttons disabled while the page closes.
        Navigator::of(this).pop(QVariant(true));
        co_return;
    }
    m_error = failure;
    m_busy = false;
    updateState();
}

} // namespace halvio
