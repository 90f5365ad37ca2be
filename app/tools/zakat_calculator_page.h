#pragma once

#include "app/tools/zakat_rules.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace halvio {

// The zakat on money, as a native form: a currency search and list, the amount of the assets,
// a reminder, and a result card with the assets and 2.5 % of them. Starts afresh on every visit.
class ZakatCalculatorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoticeMs = 3500;

    explicit ZakatCalculatorPage(QWidget* parent = nullptr);

    // The "احسب الزكاة" button.
    void calculate();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void filterCurrencies(const QString& search);
    void updateLabels();
    void showNotice();
    void placeNotice();

    QList<ZakatRules::Currency> m_shown;
    QLineEdit* m_search = nullptr;
    QComboBox* m_currency = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLineEdit* m_amount = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_zakat = nullptr;
    QLabel* m_notice = nullptr;
    QTimer* m_noticeTimer = nullptr;
    QString m_code = QStringLiteral("SAR");
    QString m_totalText = QStringLiteral("0.00");
    QString m_zakatText = QStringLiteral("0.00");
};

} // namespace halvio
