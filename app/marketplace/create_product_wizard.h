#pragma once

#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_service.h"
#include "platform/async/single_flight.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace halvio {

class ProductFormField;
class ProductImageStrip;

// The wizard's own choices, apart from the listing model's.
namespace product_wizard {
enum class ProductCondition { newItem, used };
enum class ContactMethod { phone, inAppChat };
enum class PaymentChannel { cashOnDelivery };
// "جديد" / "مستعمل", "رقم الهاتف" / "مراسلة داخل التطبيق", "الدفع عند الاستلام": the texts
// the listing stores and the details page shows.
QString label(ProductCondition condition);
QString label(ContactMethod method);
QString label(PaymentChannel channel);
} // namespace product_wizard

// The four pages on which the signed-in user publishes a listing: pictures and text, price,
// category and item details, place and contact. It closes itself after a publication.
class CreateProductWizard : public QWidget {
    Q_OBJECT
public:
    explicit CreateProductWizard(MarketplaceContext context, QWidget* parent = nullptr);

    int step() const { return m_step; }
    const QStringList& selectedImages() const { return m_images; }
    const QList<CategoryChoice>& categories() const { return m_categories; }
    // The listing the inputs make now; the message of the first refused input otherwise.
    struct Draft {
        std::optional<NewProduct> product;
        QString problem;
    };
    Draft draft() const;

    void _next();
    void _back();
    void _submit();
    // Replaces the selection (what the picker would have answered).
    void setPickedImages(const QStringList& paths);
    void removeImage(int index);

    static const QList<QPair<QString, QString>>& currencies();
    static const QStringList& countries();

Q_SIGNALS:
    void categoriesLoaded();
    void submitted(bool ok);

private:
    QCoro::Task<> _loadCategories();
    QCoro::Task<> _pickImages();
    QCoro::Task<> publish();
    QWidget* _stepIndicator();
    QWidget* basicsPage();
    QWidget* pricePage();
    QWidget* categoryPage();
    QWidget* detailsPage();
    void showStep();
    bool checkFirstPage();
    bool checkLastPage();

    MarketplaceContext m_context;
    // One id for every publication of this form: a retry makes no second listing.
    const QString m_productId;
    int m_step = 0;
    QStringList m_images;
    QList<CategoryChoice> m_categories;
    std::optional<QString> m_categoryId;
    QString m_categoryName = QStringLiteral("أخرى");
    bool m_loadingCategories = true;

    QList<QLabel*> m_circles;
    QStackedWidget* m_pages = nullptr;
    ProductImageStrip* m_strip = nullptr;
    ProductFormField* m_name = nullptr;
    ProductFormField* m_description = nullptr;
    ProductFormField* m_price = nullptr;
    QComboBox* m_currency = nullptr;
    QCheckBox* m_negotiable = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_categoryLoading = nullptr;
    QLineEdit* m_brand = nullptr;
    QComboBox* m_condition = nullptr;
    QLineEdit* m_quantity = nullptr;
    QComboBox* m_country = nullptr;
    ProductFormField* m_city = nullptr;
    QComboBox* m_contact = nullptr;
    ProductFormField* m_phone = nullptr;
    QPushButton* m_publish = nullptr;
    QLabel* m_publishing = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    SingleFlight<> m_submit;
};

} // namespace halvio
