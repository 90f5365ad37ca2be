#pragma once

#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_product.h"
#include "app/marketplace/marketplace_service.h"
#include "platform/async/single_flight.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace halvio {

class ProductFormField;
class ProductImageStrip;

// The owner's form of one listing: its pictures (kept, removed, added up to six) and fields.
// Saving uploads the new pictures, writes the row and closes with true.
class EditProductPage : public QWidget {
    Q_OBJECT
public:
    EditProductPage(MarketplaceContext context, MarketplaceProduct product,
                    QWidget* parent = nullptr);

    const QStringList& existingImages() const { return m_existing; }
    const QStringList& newImages() const { return m_new; }
    // The columns a save writes for the inputs now (pictures aside); the first refused input's
    // message otherwise.
    struct Changes {
        std::optional<QJsonObject> columns;
        QString problem;
    };
    Changes changes() const;

    void addPickedImages(const QStringList& paths);
    void _removeExistingImage(int index);
    void _removePickedImage(int index);
    void _submit();

Q_SIGNALS:
    void categoriesLoaded();
    void saved(bool ok);

private:
    QCoro::Task<> _loadCategories();
    QCoro::Task<> _pickImages();
    QCoro::Task<> save();
    bool validate();

    MarketplaceContext m_context;
    MarketplaceProduct m_product;
    QStringList m_existing;
    QStringList m_new;
    QList<CategoryChoice> m_categories;
    std::optional<QString> m_categoryId;

    ProductImageStrip* m_existingStrip = nullptr;
    ProductImageStrip* m_newStrip = nullptr;
    ProductFormField* m_title = nullptr;
    ProductFormField* m_description = nullptr;
    ProductFormField* m_price = nullptr;
    QCheckBox* m_negotiable = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_brand = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_quantity = nullptr;
    QPushButton* m_save = nullptr;
    SingleFlight<> m_saving;
};

} // namespace halvio
