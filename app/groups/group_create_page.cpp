/*
 * Shows a form for a new group's name, optional description and optional picture, and creates the
 * group through the service. A picked image is re-encoded and held in memory until creation, when
 * it is uploaded first so that its result can be passed on as the group's avatar. Both button
 * actions are coroutines that allow for the page being destroyed while they wait, checking a
 * QPointer before they touch members again. Success pops the page with the new group as its
 * result; a failure shows a message and keeps the form filled in.
 */
#include "app/groups/group_create_page.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/groups/group_rules.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_logging.h"
#include "platform/media/media_picker.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// The picked picture as a JPEG of quality 80.
QByteArray jpegOf(const QString& path) {
    QImage image(path);
    // A file Qt cannot decode gives an empty array, which _pickImage takes as no new picture.
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return out;
}
} // namespace

GroupCreatePage::GroupCreatePage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"groupCreatePage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(u"إنشاء مجموعة"_s, this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"groupCreateName"_s);
    m_name->setPlaceholderText(u"اسم المجموعة"_s);
    // QLineEdit counts UTF-16 units, and a character outside the basic plane takes two, so the
    // field admits more units than kMaxNameLength. The name still has to pass groupTextRefusal in
    // _onCreate.
    m_name->setMaxLength(group_rules::kMaxNameLength * 2);
    column->addWidget(m_name);
    m_nameError = new QLabel(this);
    m_nameError->setObjectName(u"groupCreateNameError"_s);
    ThemeData::setRole(m_nameError, ThemeData::Role::errorText);
    m_nameError->hide();
    column->addWidget(m_nameError);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(u"groupCreateDescription"_s);
    m_description->setPlaceholderText(u"وصف المجموعة (اختياري)"_s);
    // Room for about three lines: a line spacing of 20 gives 20 * 3 + 16 = 76 pixels.
    m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(m_description);
    m_picture = new QPushButton(Icons::icon(u"photo"_s), u"أضف صورة للمجموعة (اختياري)"_s, this);
    m_picture->setObjectName(u"groupCreatePicture"_s);
    ThemeData::setRole(m_picture, ThemeData::Role::textButton);
    connect(m_picture, &QPushButton::clicked, this,
            [this] { spawn(_pickImage(), u"group picture"_s); });
    column->addWidget(m_picture);
    m_create = new QPushButton(Icons::icon(u"group_add"_s, Qt::white), u"إنشاء"_s, this);
    m_create->setObjectName(u"groupCreateButton"_s);
    connect(m_create, &QPushButton::clicked, this,
            [this] { spawn(_onCreate(), u"create group"_s); });
    column->addWidget(m_create);
    column->addStretch(1);
}

void GroupCreatePage::setPicture(QByteArray jpeg) {
    m_bytes = std::move(jpeg);
    m_picture->setText(u"تم اختيار صورة"_s);
}

QCoro::Task<> GroupCreatePage::_pickImage() {
    if (!m_options.picker)
        co_return;
    QPointer self{this};
    const std::optional<QString> path =
        co_await m_options.picker->pickFile(this, media::MediaPicker::Kind::Image);
    // With no path chosen, a picture picked earlier stays in place.
    if (!self || !path)
        co_return;
    const QByteArray jpeg = jpegOf(*path);
    if (!jpeg.isEmpty())
        setPicture(jpeg);
}

QCoro::Task<> GroupCreatePage::_onCreate() {
    // While one runs the button is disabled.
    const QString name = m_name->text().trimmed();
    // The name is already trimmed, so one made only of spaces is refused here too.
    if (name.isEmpty()) {
        m_nameError->setText(u"الرجاء إدخال اسم"_s);
        m_nameError->show();
        co_return;
    }
    if (auto refusal = group_rules::groupTextRefusal(name, m_description->toPlainText(), {})) {
        m_nameError->setText(*refusal);
        m_nameError->show();
        co_return;
    }
    m_nameError->hide();
    QPointer self{this};
    m_busy = true;
    // Disabled before the first co_await, so a second click cannot start another creation. Later
    // exits that leave the page open must enable it again.
    m_create->setEnabled(false);
    const auto me = m_options.service->currentUserId();
    if (!me) {
        showSnackBar(this, u"خطأ: "_s + u"Not signed in"_s);
        m_busy = false;
        m_create->setEnabled(true);
        co_return;
    }
    try {
        QString avatar;
        if (m_bytes) {
            // A picture that does not go up leaves the group without one.
            try {
                // The picture button stays enabled during the upload, so setPicture may replace
                // m_bytes; this copy lives in the coroutine frame and keeps the uploaded bytes
                // unchanged.
                const QByteArray bytes = *m_bytes;
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                avatar = co_await m_options.service->uploadNewGroupPicture(bytes, now);
            } catch (const std::exception& e) {
                // avatar is still empty here, and creation goes on with it.
                qCDebug(lcGroups) << "group picture not stored:" << ErrorUtils::errorText(e);
            }
            // Reached after a stored or a failed upload alike, before m_description and m_options
            // are read again.
            if (!self)
                co_return;
        }
        const QString description = m_description->toPlainText().trimmed();
        const QString owner = *me;
        const ChatGroup group =
            co_await m_options.service->createGroup(name, description, avatar, owner);
        if (!self)
            co_return;
        m_busy = false;
        // The button stays disabled on this path, and no member is used after the pop.
        Navigator::of(this).pop(QVariant::fromValue(group));
        co_return;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    // The texts and m_bytes are kept, so another press retries with the same input and uploads the
    // picture again.
    m_create->setEnabled(true);
}

} // namespace halvio
