#pragma once

#include "app/tools/calculator_rules.h"

#include <QWidget>

namespace halvio {

class CalculatorKey;

// The calculator screen: a two-line display (the expression, the last result) over 24 keys in
// four columns. Keeps nothing between visits.
class CalculatorPage : public QWidget {
    Q_OBJECT
public:
    explicit CalculatorPage(QWidget* parent = nullptr);

    const CalculatorRules& rules() const { return m_rules; }
    // The key with that caption.
    CalculatorKey* key(const QString& caption) const;

private:
    void press(const QString& caption);

    CalculatorRules m_rules;
    QWidget* m_display = nullptr;
    QWidget* m_keypad = nullptr;
};

} // namespace halvio
