#pragma once

#include "app/marketplace/product_category.h"

#include <QWidget>

#include <functional>

namespace halvio {

// The categories tab: a heading banner, up to six popular categories in a sideways row, the
// other main categories as tiles in two columns, and one folding panel per category with
// subcategories. Every category shown hands its record to `onCategorySelected`.
class MarketplaceCategoryGrid : public QWidget {
    Q_OBJECT
public:
    MarketplaceCategoryGrid(QList<ProductCategory> categories,
                            std::function<void(ProductCategory)> onCategorySelected,
                            QWidget* parent = nullptr);

    // The lists of one build, in their order.
    struct Sections {
        QList<ProductCategory> featured;
        QList<ProductCategory> others;
        QList<ProductCategory> withSubcategories;
    };
    static Sections sections(const QList<ProductCategory>& categories);

private:
    QWidget* _buildHeroSection();
    QWidget* _buildFeaturedCarousel(const QList<ProductCategory>& featured);
    QWidget* _buildAllCategoriesGrid(const QList<ProductCategory>& others);
    QWidget* _buildSubcategoryPanel(const ProductCategory& category);
    QWidget* categoryTile(const ProductCategory& category);

    std::function<void(ProductCategory)> m_onSelected;
};

} // namespace halvio
