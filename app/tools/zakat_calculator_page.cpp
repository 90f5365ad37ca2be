/*
 * Takes an amount and a currency and shows the total with the zakat due on it, leaving the
 * currency list, number reading and arithmetic to ZakatRules. Typing in the search box refills the
 * currency picker through filterCurrencies(), and calculate() stores the formatted amounts. Both
 * end in updateLabels(), which writes the texts with the current currency code. An amount that is
 * not above zero brings up a timed notice over the page instead. The result card stays hidden
 * until the first accepted amount.
 */
#include "app/tools/zakat_calculator_page.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QFrame* card(const QString& objectName, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// The label shows rich text because of the bold tag, so both parts are escaped to keep their own
// characters from being read as markup. The two-argument arg() fills both places in one pass, so a
// percent sign and digit in the first part is not replaced.
QLabel* boldLead(const QString& lead, const QString& rest, QWidget* parent) {
    auto* l = new QLabel(u"<b>%1</b> %2"_s.arg(lead.toHtmlEscaped(), rest.toHtmlEscaped()), parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

ZakatCalculatorPage::ZakatCalculatorPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"zakatCalculatorPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(u"حساب زكاة المال"_s, this);
    title->setObjectName(u"zakatTitle"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    title->setContentsMargins(16, 10, 16, 6);
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    // Lets the body follow the width of the scroll area; without it the body would keep its own
    // size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    // Centred, at most 800 px wide.
    auto* centre = new QHBoxLayout(body);
    auto* holder = new QWidget(body);
    holder->setMaximumWidth(800);
    auto* column = new QVBoxLayout(holder);
    centre->addStretch(1);
    // The weight of 100 against 1 on each side gives the holder nearly all the width until it
    // reaches its maximum; beyond that the two stretches share what is left.
    centre->addWidget(holder, 100);
    centre->addStretch(1);

    auto* input = card(u"zakatInputCard"_s, holder);
    auto* in = new QVBoxLayout(input);
    in->setContentsMargins(20, 16, 20, 16);
    auto* heading = new QLabel(u"حساب زكاة المال"_s, input);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    heading->setFont(hf);
    heading->setAlignment(Qt::AlignCenter);
    in->addWidget(heading);
    auto* sub = new QLabel(u"أدخل قيم الأصول"_s, input);
    sub->setAlignment(Qt::AlignCenter);
    in->addWidget(sub);
    in->addWidget(new QLabel(u"ابحث عن عملتك:"_s, input));
    m_search = new QLineEdit(input);
    m_search->setObjectName(u"zakatSearch"_s);
    m_search->setPlaceholderText(u"اكتب اسم العملة للبحث..."_s);
    QAction* magnifier = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The action starts with an empty icon. Its picture is drawn in a theme colour, so it is set
    // in the theme callback and not once here.
    AppTheme::onThemeChange(m_search, [this, magnifier] {
        magnifier->setIcon(Icons::icon(u"search"_s, ThemeData::of(m_search).colors.textSecondary));
    });
    in->addWidget(m_search);
    in->addWidget(new QLabel(u"اختر العملة:"_s, input));
    m_currency = new QComboBox(input);
    m_currency->setObjectName(u"zakatCurrency"_s);
    in->addWidget(m_currency);
    m_amountLabel = new QLabel(u"قيمة الأصول (بالريال السعودي):"_s, input);
    m_amountLabel->setObjectName(u"zakatAmountLabel"_s);
    in->addWidget(m_amountLabel);
    m_amount = new QLineEdit(input);
    m_amount->setObjectName(u"zakatAmount"_s);
    m_amount->setPlaceholderText(u"أدخل إجمالي قيمة الأصول الخاضعة للزكاة"_s);
    // This only suggests a keyboard layout to input methods and does not restrict what can be
    // typed; the text is judged in calculate().
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    in->addWidget(m_amount);
    auto* reminder = boldLead(
        u"تذكير:"_s,
        u"تجب الزكاة إذا بلغت قيمة الأصول النصاب وحال عليها الحول (مر عليها عام هجري كامل)."_s,
        input);
    reminder->setObjectName(u"zakatReminder"_s);
    in->addWidget(reminder);
    auto* calc = new QPushButton(u"احسب الزكاة"_s, input);
    calc->setObjectName(u"zakatCalculate"_s);
    AppTheme::onThemeChange(calc, [calc] {
        calc->setIcon(Icons::icon(u"calculate"_s, ThemeData::of(calc).colors.primaryText));
    });
    in->addWidget(calc);
    column->addWidget(input);

    m_result = card(u"zakatResultCard"_s, holder);
    auto* out = new QVBoxLayout(m_result);
    out->setContentsMargins(20, 16, 20, 16);
    auto* resultHeading = new QLabel(u"تفاصيل الزكاة"_s, m_result);
    resultHeading->setFont(hf);
    out->addWidget(resultHeading);
    m_total = new QLabel(m_result);
    m_total->setObjectName(u"zakatTotal"_s);
    out->addWidget(m_total);
    m_zakat = new QLabel(m_result);
    m_zakat->setObjectName(u"zakatDue"_s);
    QFont zf = m_zakat->font();
    zf.setBold(true);
    m_zakat->setFont(zf);
    out->addWidget(m_zakat);
    out->addWidget(boldLead(
        u"ملاحظة:"_s, u"نسبة الزكاة هي 2.5% من إجمالي الأصول التي حال عليها الحول."_s, m_result));
    // Hidden explicitly, which calculate() later reads with isHidden() to recognise the first
    // result.
    m_result->hide();
    column->addWidget(m_result);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // A child of the page but in no layout, so it can float above the scroll area. placeNotice()
    // has to give it its geometry.
    m_notice = new QLabel(u"الرجاء إدخال قيمة صحيحة للأصول"_s, this);
    m_notice->setObjectName(u"zakatNotice"_s);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setAutoFillBackground(true);
    QPalette np = m_notice->palette();
    np.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    np.setColor(QPalette::WindowText, Qt::white);
    m_notice->setPalette(np);
    m_notice->setMargin(12);
    m_notice->hide();
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::hide);

    connect(m_search, &QLineEdit::textChanged, this, &ZakatCalculatorPage::filterCurrencies);
    connect(m_search, &QLineEdit::returnPressed, m_search, [this] { m_search->clearFocus(); });
    connect(m_currency, &QComboBox::currentIndexChanged, this, &ZakatCalculatorPage::updateLabels);
    connect(calc, &QPushButton::clicked, this, &ZakatCalculatorPage::calculate);
    connect(m_amount, &QLineEdit::returnPressed, this, &ZakatCalculatorPage::calculate);
    // Fills the picker and writes the labels for the first time. It comes last because
    // updateLabels() uses the amount, total and zakat labels made above.
    filterCurrencies(QString());
}

void ZakatCalculatorPage::filterCurrencies(const QString& search) {
    // m_shown holds the currencies in the same order as the picker's items, so the picker's index
    // can be used directly in updateLabels().
    m_shown = ZakatRules::matching(search);
    // Clearing and adding items change the current index, and each change would run updateLabels()
    // on a half-filled picker. The signals are held back and the labels are updated once at the
    // end.
    const QSignalBlocker blocker(m_currency);
    m_currency->clear();
    for (const ZakatRules::Currency& c : std::as_const(m_shown))
        m_currency->addItem(c.text, c.code);
    // Each new search selects the first match, whatever was chosen before.
    if (!m_shown.isEmpty())
        m_currency->setCurrentIndex(0);
    updateLabels();
}

// Runs after a search, a change of currency and a calculation. The amounts come from stored texts,
// so changing the currency swaps only the code beside them and converts nothing, and editing the
// amount has no effect on the result until the next calculation.
void ZakatCalculatorPage::updateLabels() {
    const int i = m_currency->currentIndex();
    // With no currency left the labels keep what they said.
    if (i >= 0 && i < m_shown.size()) {
        m_code = m_shown[i].code;
        m_amountLabel->setText(u"قيمة الأصول "_s + ZakatRules::bracketOf(m_shown[i]) + u":"_s);
    }
    m_total->setText(u"إجمالي الأصول: "_s + m_totalText + u" "_s + m_code);
    m_zakat->setText(u"مقدار الزكاة الواجبة (2.5%): "_s + m_zakatText + u" "_s + m_code);
}

void ZakatCalculatorPage::calculate() {
    const double amount = ZakatRules::readAmount(m_amount->text());
    // Zero and negative amounts end here, leaving an earlier result as it was.
    if (amount <= 0) {
        showNotice();
        return;
    }
    // Both texts must be stored before updateLabels(), which reads them.
    m_totalText = ZakatRules::formatAmount(amount);
    m_zakatText = ZakatRules::formatAmount(ZakatRules::zakatOf(amount));
    updateLabels();
    // Has to be read before show(). isHidden() tells whether the card itself was hidden, while
    // isVisible() would also be false when only a parent is not shown.
    const bool first = m_result->isHidden();
    m_result->show();
    // Only the first result fades in; later ones just change the text of a card already shown.
    if (first) {
        auto* fade = new QGraphicsOpacityEffect(m_result);
        m_result->setGraphicsEffect(fade);
        auto* anim = new QPropertyAnimation(fade, "opacity", m_result);
        anim->setDuration(300);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // Removing the effect at the end deletes it, as the widget owns it, and the card is
        // painted directly again.
        connect(anim, &QPropertyAnimation::finished, m_result,
                [this] { m_result->setGraphicsEffect(nullptr); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The card lies below the inputs and may be outside the visible part. The scroll area is not
    // kept as a member, so it is looked up among the children.
    if (auto* scroll = findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(m_result);
}

void ZakatCalculatorPage::showNotice() {
    placeNotice();
    m_notice->show();
    // Brings the notice above the scroll area, a sibling that covers the same space.
    m_notice->raise();
    // A new notice starts the time again.
    m_noticeTimer->start(kNoticeMs);
}

void ZakatCalculatorPage::placeNotice() {
    m_notice->adjustSize();
    // Keeps at least 16 px free on each side. On a page 360 px wide a notice wanting 400 gets 328
    // and starts at 16; on one 1000 px wide a notice wanting 260 keeps that width and starts at
    // 370. The bottom gap is 24 px.
    const int w = std::min(width() - 32, m_notice->sizeHint().width());
    m_notice->setGeometry((width() - w) / 2, height() - m_notice->sizeHint().height() - 24, w,
                          m_notice->sizeHint().height());
}

void ZakatCalculatorPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The notice is in no layout, so it must be moved by hand while it shows. A hidden one is
    // placed by showNotice() when next needed.
    if (m_notice->isVisible())
        placeNotice();
}

} // namespace halvio
