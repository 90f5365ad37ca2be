/*
 * Builds a text field from its options: an optional label, the line edit with an optional leading
 * icon and eye button, and a message line that stays hidden until an error is set. The constructor
 * creates the parts first and lets applyTheme() draw the icons last, then again on each theme
 * change. Whether a password is hidden is kept in one flag, which both the echo mode and the eye
 * icon follow.
 */
#include "app/accounts/auth_form_field.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace halvio {

AuthFormField::AuthFormField(const QString& name, const Options& options, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!options.label.isEmpty()) {
        auto* label = new QLabel(options.label, this);
        label->setObjectName(name + u"_label"_s);
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        layout->addWidget(label);
    }
    // Its parts are made inside it: moved into it afterwards, each would be styled again.
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name);
    // A field without a visible label is announced by its hint, so screen readers still have a
    // name for it.
    m_edit->setAccessibleName(options.label.isEmpty() ? options.hint : options.label);
    m_edit->setPlaceholderText(options.hint);
    m_edit->setMaxLength(options.maxLength);
    m_edit->setMinimumHeight(40);
    m_iconName = options.icon;
    // Added with an empty icon to reserve its place; applyTheme() at the end of the constructor
    // fills it in the theme's colour.
    if (!options.icon.isEmpty())
        m_leading = m_edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    layout->addWidget(m_edit);
    if (options.password) {
        m_eye = new QToolButton(m_edit);
        m_eye->setObjectName(name + u"_eye"_s);
        m_eye->setAccessibleName(u"إظهار كلمة المرور"_s);
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setAutoRaise(true);
        auto* eyeAction = new QWidgetAction(m_edit);
        eyeAction->setDefaultWidget(m_eye);
        m_edit->addAction(eyeAction, options.eyeAtStart ? QLineEdit::LeadingPosition
                                                        : QLineEdit::TrailingPosition);
        // The flag flips before the signal goes out, so listeners receive the new state. A direct
        // call of setObscured() emits nothing, so a listener may call it on another field without
        // starting a loop.
        connect(m_eye, &QToolButton::clicked, this, [this] {
            setObscured(!m_obscured);
            Q_EMIT obscureToggled(m_obscured);
        });
        // Password fields start hidden; this needs m_edit and m_eye to exist already.
        setObscured(true);
    }
    m_error = new QLabel(this);
    m_error->setObjectName(name + u"_error"_s);
    m_error->setWordWrap(true);
    ThemeData::setRole(m_error, ThemeData::Role::errorText);
    m_error->hide();
    layout->addWidget(m_error);
    applyTheme();
    ThemeData::current().listen(this, [this](const ThemeData&) { applyTheme(); });
}

// m_leading and m_eye are null when the options did not ask for them. The eye icon is chosen from
// m_obscured, so a theme change keeps the current state.
void AuthFormField::applyTheme() {
    const QColor icon = AppTheme::getIconColor(this);
    if (m_leading)
        m_leading->setIcon(Icons::icon(m_iconName, icon, 20));
    if (m_eye)
        m_eye->setIcon(Icons::icon(m_obscured ? u"visibility_off"_s : u"visibility"_s, icon, 20));
}

QString AuthFormField::text() const {
    return m_edit->text();
}

// nullopt clears the text and hides the line, giving its space back to the layout; an empty but
// present string would still show the line.
void AuthFormField::setError(const std::optional<QString>& message) {
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

QString AuthFormField::error() const {
    return m_error->isVisible() ? m_error->text() : QString();
}

void AuthFormField::setObscured(bool obscured) {
    m_obscured = obscured;
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye)
        m_eye->setIcon(Icons::icon(obscured ? u"visibility_off"_s : u"visibility"_s,
                                   AppTheme::getIconColor(this), 20));
}

} // namespace halvio
