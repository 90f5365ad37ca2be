#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "platform/ui/form_fields.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace halvio {

// The fields the add and edit pages share: title, description, category and condition, city
// and delivery method, phone, and the urgent and anonymous options. Messages show under their
// fields only when validate() runs (the save button).
class CharityFormFields : public QWidget {
    Q_OBJECT
public:
    struct Options {
        CharityType type = CharityType::donation;
        // Hints shown in empty fields (the add page's; the edit page has none).
        bool hints = true;
    };

    explicit CharityFormFields(Options options, QWidget* parent = nullptr);

    // Fills every field from an item (the edit page).
    void fill(const CharityItem& item);

    QString title() const;
    QString description() const;
    QString city() const;
    QString phone() const;
    CharityCategory category() const;
    CharityCondition condition() const;
    DeliveryMethod deliveryMethod() const;
    bool isUrgent() const;
    bool isAnonymous() const;
    void setUrgent(bool urgent);

    // Shows each field's message; true when all pass.
    bool validate();

    QVBoxLayout* column() const { return m_column; }

private:
    // The message label of a checked field, kept by the form's fields.
    QLabel* errorLabel(const QString& key);
    QWidget* labelled(const QString& label, const QString& icon, QWidget* field,
                      QLabel* error = nullptr);

    Options m_options;
    QVBoxLayout* m_column = nullptr;
    FormFields m_fields;
};

} // namespace halvio
