/*
 * Builds a sheet for choosing three chat colours, from a preset card or by typing codes. The three
 * line edits hold the choice: presets write into them, a change of text redraws the swatches and
 * hides the error, and theme() reads them back. Save checks that object with ChatThemeService
 * before it reaches the callback, and does not close the sheet itself.
 */
#include "app/chats/theme_picker.h"

#include "app/chats/chat_theme_service.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/theme_data.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kPreview = 22;
// A code longer than this is no colour; the field takes no more.
constexpr int kMaxCodeLength = 12;

// Draws a rounded swatch of the given width. A code that does not parse gets a transparent fill,
// so only the faint outline shows while a code is half typed.
QPixmap swatch(const QString& code, int w = kPreview) {
    QPixmap pixmap(w, kPreview);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 0, 60));
    p.setBrush(ChatThemeService::parseColor(code).value_or(QColor(Qt::transparent)));
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // pixmap: at a width of 22 it runs from 0.5 to 21.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, kPreview - 1), 4, 4);
    return pixmap;
}
} // namespace

const QList<ThemePicker::Preset>& ThemePicker::presets() {
    static const QList<Preset> list{
        {u"افتراضي"_s, u"#1E88E5"_s, u"#FFFFFF"_s, u"#F6F7FB"_s},
        {u"أخضر"_s, u"#2E7D32"_s, u"#FFFFFF"_s, u"#F0FDF4"_s},
        {u"بنفسجي"_s, u"#6A1B9A"_s, u"#FFFFFF"_s, u"#FBF7FF"_s},
        {u"رمادي"_s, u"#37474F"_s, u"#FFFFFF"_s, u"#F2F2F4"_s},
    };
    return list;
}

ThemePicker::ThemePicker(const std::optional<QJsonObject>& current,
                         std::function<void(QJsonObject)> onSave, QWidget* parent)
    : QWidget(parent)
    , m_onSave(std::move(onSave)) {
    setObjectName(u"chatThemePicker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    auto* title = new QLabel(u"اختيار مظهر المحادثة"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    // Two by two: the four cards fit a narrow window.
    auto* strip = new QGridLayout;
    int cell = 0;
    for (const Preset& preset : presets()) {
        auto* card = new QPushButton(this);
        card->setObjectName(u"chatThemePreset_"_s + preset.name);
        card->setText(preset.name);
        // 88 pixels wide: the sent swatch covers 0 to 22, the received one 24 to 46, and the
        // background 48 to 88.
        QPixmap preview(kPreview * 4, kPreview);
        preview.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the pixmap before
            // the icon copies it.
            QPainter p(&preview);
            p.drawPixmap(0, 0, swatch(preset.bubbleSent));
            p.drawPixmap(kPreview + 2, 0, swatch(preset.bubbleReceived));
            p.drawPixmap(2 * kPreview + 4, 0, swatch(preset.background, kPreview * 2 - 4));
        }
        card->setIcon(QIcon(preview));
        card->setIconSize(preview.size());
        ThemeData::setRole(card, ThemeData::Role::outlinedButton);
        connect(card, &QPushButton::clicked, this, [this, preset] { _applyPreset(preset); });
        // Cells 0 to 3 land at (0,0), (0,1), (1,0) and (1,1).
        strip->addWidget(card, cell / 2, cell % 2);
        ++cell;
    }
    column->addLayout(strip);
    // Each call creates the field and preview behind the pointers it is given, so these come
    // before any use of them below.
    addField(u"لون الفقاعة (رسائلي) #hex"_s, m_sent, m_sentPreview);
    addField(u"لون فقاعة المستلم #hex"_s, m_received, m_receivedPreview);
    addField(u"خلفية المحادثة #hex"_s, m_background, m_backgroundPreview);
    m_sent->setObjectName(u"chatThemeSent"_s);
    m_received->setObjectName(u"chatThemeReceived"_s);
    m_background->setObjectName(u"chatThemeBackground"_s);
    const QJsonObject defaults = ChatThemeService::defaultTheme();
    const QJsonObject theme = current.value_or(QJsonObject());
    // A missing key or a value that is not a string falls back to the default theme. A stored
    // string is kept even when it is no colour, cut to the field's limit.
    auto code = [&](const QString& key) {
        const QJsonValue v = theme.value(key);
        return v.isString() ? v.toString().left(kMaxCodeLength) : defaults.value(key).toString();
    };
    // These calls already fire textChanged while m_error is still null, which the slot in
    // addField() checks for.
    m_sent->setText(code(u"bubbleSent"_s));
    m_received->setText(code(u"bubbleReceived"_s));
    m_background->setText(code(u"background"_s));
    m_error = new QLabel(this);
    m_error->setObjectName(u"chatThemeError"_s);
    ThemeData::setRole(m_error, ThemeData::Role::errorText);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"chatThemeCancel"_s);
    ThemeData::setRole(cancel, ThemeData::Role::outlinedButton);
    auto* save = new QPushButton(u"حفظ"_s, this);
    save->setObjectName(u"chatThemeSave"_s);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save, 1);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(this); });
    connect(save, &QPushButton::clicked, this, [this] {
        // The constructor's local variable of the same name hides the method, hence the explicit
        // this.
        const QJsonObject chosen = this->theme();
        if (!ChatThemeService::isValidTheme(chosen)) {
            m_error->setText(u"رمز اللون غير صالح: استعمل # متبوعة بستة أرقام ست عشرية."_s);
            m_error->show();
            return;
        }
        if (m_onSave)
            m_onSave(chosen);
    });
    // Setting an empty code on an empty field sends no textChanged, so the swatches are drawn once
    // here in any case.
    updatePreviews();
}

// Appends a row to the column, so the order of calls is the order on screen. The cast below relies
// on the constructor having installed a QVBoxLayout first.
void ThemePicker::addField(const QString& label, QLineEdit*& field, QLabel*& preview) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    field = new QLineEdit(this);
    field->setMaxLength(kMaxCodeLength);
    // Keeps the # in front of the digits in a right-to-left sheet.
    field->setLayoutDirection(Qt::LeftToRight);
    preview = new QLabel(this);
    row->addWidget(caption);
    row->addWidget(field, 1);
    row->addWidget(preview);
    connect(field, &QLineEdit::textChanged, this, [this] {
        if (m_error)
            m_error->hide();
        updatePreviews();
    });
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void ThemePicker::updatePreviews() {
    // Each preview is created in the same addField() call as its field, so once all three fields
    // exist the previews do too.
    if (!m_sent || !m_received || !m_background)
        return;
    m_sentPreview->setPixmap(swatch(m_sent->text()));
    m_receivedPreview->setPixmap(swatch(m_received->text()));
    m_backgroundPreview->setPixmap(swatch(m_background->text()));
}

// Only fills the fields: their textChanged redraws the swatches, and nothing is stored until the
// save button is pressed.
void ThemePicker::_applyPreset(const Preset& preset) {
    m_sent->setText(preset.bubbleSent);
    m_received->setText(preset.bubbleReceived);
    m_background->setText(preset.background);
}

QJsonObject ThemePicker::theme() const {
    return {{u"bubbleSent"_s, m_sent->text().trimmed()},
            {u"bubbleReceived"_s, m_received->text().trimmed()},
            {u"background"_s, m_background->text().trimmed()}};
}

} // namespace halvio
