#pragma once

#include <QWidget>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

namespace halvio {

// A labelled text field of the account screens with its message line below. Object names:
// `<name>` for the line edit, `<name>_error` for the message, `<name>_eye` for the eye button
// of a password field.
class AuthFormField : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString label;
        QString hint;
        QString icon; // icon name, empty for none
        bool password = false;
        int maxLength = 4096;    // a paste longer than this is cut by the field itself
        bool eyeAtStart = false; // the eye button on the reading side instead of the far one
    };

    AuthFormField(const QString& name, const Options& options, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    void setError(const std::optional<QString>& message);
    QString error() const;
    // Password fields: whether the characters are hidden.
    void setObscured(bool obscured);
    bool isObscured() const { return m_obscured; }

Q_SIGNALS:
    void obscureToggled(bool obscured);

private:
    // Icons in the theme's icon colour, again after each theme change.
    void applyTheme();

    QLineEdit* m_edit;
    QAction* m_leading = nullptr;
    QString m_iconName;
    QLabel* m_error;
    QToolButton* m_eye = nullptr;
    bool m_obscured = false;
};

} // namespace halvio
