/*
 * Builds a form with two fields, a hidden error line and three buttons. The close and cancel
 * buttons end the sheet without a result, while the save button goes through save(), which trims
 * and checks the input and closes the sheet with a list of two strings. ask() shows the sheet,
 * awaits that result and hands it on. The content is checked in save() alone; ask() looks only at
 * the number of strings.
 */
#include "app/composer/link_composer_sheet.h"

#include "app/core/app_theme.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

LinkComposerSheet::LinkComposerSheet(const QString& label, const QString& url, QWidget* parent,
                                     const QString& labelHint)
    : QWidget(parent)
    , m_label(new QLineEdit(label))
    , m_url(new QLineEdit(url))
    , m_error(new QLabel) {
    setObjectName(u"linkComposerSheet"_s);
    auto* layout = new QVBoxLayout(this);
    // The header row has no parent yet; adding it to the sheet's layout further down makes the
    // sheet the parent of its widgets.
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel;
    badge->setPixmap(Icons::pixmap(u"link"_s, Qt::white, 20));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(32, 32);
    badge->setStyleSheet(
        u"QLabel{background:%1;border-radius:6px;}"_s.arg(AppTheme::css(this, u"inkFill"_s)));
    header->addWidget(badge);
    header->addWidget(new QLabel(u"إضافة رابط مخصص"_s), 1);
    auto* close = new QToolButton;
    close->setObjectName(u"linkComposerClose"_s);
    close->setIcon(Icons::icon(u"close"_s));
    ThemeData::setRole(close, ThemeData::Role::iconButton);
    header->addWidget(close);
    layout->addLayout(header);

    layout->addWidget(new QLabel(u"نص الرابط"_s));
    m_label->setObjectName(u"linkLabelField"_s);
    m_label->setPlaceholderText(labelHint);
    layout->addWidget(m_label);
    layout->addWidget(new QLabel(u"الرابط الحقيقي"_s));
    m_url->setObjectName(u"linkUrlField"_s);
    m_url->setPlaceholderText(u"https://example.com"_s);
    // Addresses read left to right even when the rest of the sheet is laid out right to left.
    m_url->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(m_url);
    m_error->setObjectName(u"linkComposerError"_s);
    ThemeData::setRole(m_error, ThemeData::Role::errorText);
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s);
    cancel->setObjectName(u"linkComposerCancel"_s);
    ThemeData::setRole(cancel, ThemeData::Role::outlinedButton);
    auto* save = new QPushButton(u"حفظ الرابط"_s);
    save->setObjectName(u"linkComposerSave"_s);
    save->setStyleSheet(u"QPushButton{background:%1;color:%2;border-radius:8px;padding:8px;}"_s.arg(
        AppTheme::css(this, u"inkFill"_s), AppTheme::css(this, u"onInk"_s)));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    connect(close, &QToolButton::clicked, this, [this] { closeSheet(this); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    // The local button named save hides the method of that name, so the call is made through
    // this->.
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
}

void LinkComposerSheet::save() {
    const QString label = m_label->text().trimmed();
    const QString url = m_url->text().trimmed();
    // Checked before the address form, so that a blank field gets the message about missing input.
    // A field holding only spaces is empty after trimming.
    if (label.isEmpty() || url.isEmpty()) {
        m_error->setText(u"يرجى إدخال نص الرابط والرابط"_s);
        m_error->show();
        return;
    }
    if (!isWebAddress(url)) {
        m_error->setText(u"يرجى إدخال رابط يبدأ بـ https:// أو http://"_s);
        m_error->show();
        return;
    }
    // The address goes first, although the label is the upper field; code that reads the list
    // depends on this order.
    closeSheet(this, QStringList{url, label});
}

QCoro::Task<std::optional<QStringList>>
LinkComposerSheet::ask(QWidget* context, LinkComposerSheet* sheet, BottomSheetOptions options) {
    const PageResult shown = showBottomSheet(context, sheet, options);
    const QVariant result = co_await shown;
    const QStringList pair = result.toStringList();
    // A sheet left without a result gives a variant that converts to an empty list, so its size is
    // 0 and the answer is none.
    if (pair.size() != 2)
        co_return std::nullopt;
    co_return pair;
}

bool LinkComposerSheet::isWebAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https"_s || scheme == u"http"_s) && !url.host().isEmpty();
}

} // namespace halvio
