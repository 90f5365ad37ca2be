#pragma once

#include "app/marketplace/marketplace_rules.h"
#include "app/marketplace/product_category.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace halvio {

class RangeSlider;

// The sheet in which the user narrows the listings by category, city, price and condition and
// picks their order; it hands the choice back through `onApply` and reads and writes nothing.
class MarketplaceFilters : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPriceMax = 10000;

    MarketplaceFilters(QList<ProductCategory> categories, ProductFilters current,
                       std::function<void(QVariantMap)> onApply, std::function<void()> onReset,
                       QWidget* parent = nullptr);

    // The map `onApply` receives for the sheet's selections now.
    QVariantMap filterMap() const;
    void _applyFilters();
    void _resetFilters();

    static const QStringList& cities();

private:
    QWidget* _buildCategoryDropdown();
    QWidget* _buildCityDropdown();
    QWidget* _buildPriceRange();
    QWidget* _buildConditionChips();
    QWidget* _buildSortOptions();
    void close();
    void redraw();

    QList<ProductCategory> m_categories;
    std::function<void(QVariantMap)> m_onApply;
    std::function<void()> m_onReset;
    QString m_categoryId;
    QLineEdit* _cityController = nullptr;
    double m_start = 0;
    double m_end = kPriceMax;
    QString m_condition;
    QString m_sort = QStringLiteral("created_at");

    QComboBox* m_categoryBox = nullptr;
    QComboBox* m_cityBox = nullptr;
    RangeSlider* m_range = nullptr;
    QLabel* m_from = nullptr;
    QLabel* m_to = nullptr;
    QButtonGroup* m_conditions = nullptr;
    QButtonGroup* m_sorts = nullptr;
};

} // namespace halvio
