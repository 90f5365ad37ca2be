#pragma once

#include <QWidget>

class QLabel;

namespace halvio {

// One control of the listing forms with its title above it and its error message below.
class ProductFormField : public QWidget {
    Q_OBJECT
public:
    ProductFormField(const QString& title, QWidget* editor, QWidget* parent = nullptr);

    QWidget* editor() const { return m_editor; }
    // Empty: no message.
    void setError(const QString& message);
    QString error() const;

private:
    QWidget* m_editor;
    QLabel* m_error;
};

} // namespace halvio
