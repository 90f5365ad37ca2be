// The calculator: the results of "=" on typed expressions, the key rules (clear, back, sign,
// percent, continuing from a result) and the two number texts on their own.
#include "app/tools/calculator_rules.h"
#include "app/tools/double_text.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using halvio::CalculatorRules;
using halvio::DoubleText;

namespace {

// Presses each key of `keys` (one caption per character; "π" etc. are single code units).
void type(CalculatorRules& calc, const QString& keys) {
    // Goes by UTF-16 code units, so a key whose caption has several characters cannot be pressed
    // through this helper. "=" and "C" in a row are pressed as keys like the digits.
    for (QChar ch : keys)
        calc.press(QString(ch));
}

} // namespace

class CalculatorRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalsShows_data();
    void equalsShows();
    void keySequences_data();
    void keySequences();
    void shortestText_data();
    void shortestText();
    void twelveDigits_data();
    void twelveDigits();
};

// Short results keep their shortest text, such as 3.5. Longer ones are cut to twelve significant
// digits: 0.1+0.2 is 0.30000000000000004 as a double and shows as 0.300000000000.
void CalculatorRulesTest::equalsShows_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("sum") << u"2+3"_s << u"5.0"_s;
    QTest::newRow("half") << u"7÷2"_s << u"3.5"_s;
    QTest::newRow("third") << u"1÷3"_s << u"0.333333333333"_s;
    QTest::newRow("binary fraction") << u"0.1+0.2"_s << u"0.300000000000"_s;
    QTest::newRow("root") << u"2^0.5"_s << u"1.41421356237"_s;
    QTest::newRow("times pi") << u"2×π"_s << u"6.28318530718"_s;
    QTest::newRow("twelve digits") << u"123456789×1000"_s << u"123456789000"_s;
    // The product 1234567890000 has thirteen digits before the point, one more than twelve digits
    // can write out, so it switches to an exponent.
    QTest::newRow("thirteen digits") << u"123456789×10000"_s << u"1.23456789000e+12"_s;
    // Division by zero follows floating-point rules and is a result, not an error.
    QTest::newRow("by zero") << u"1÷0"_s << u"Infinity"_s;
    QTest::newRow("minus by zero") << u"-1÷0"_s << u"-Infinity"_s;
    QTest::newRow("zero by zero") << u"0÷0"_s << u"NaN"_s;
    // The power binds tighter than the leading sign: -(2^2) = -4, not (-2)^2 = 4.
    QTest::newRow("sign under power") << u"-2^2"_s << u"-4.0"_s;
    // Grouped from the right: 2^(3^2) = 2^9 = 512, where grouping from the left would give 64.
    QTest::newRow("power to the right") << u"2^3^2"_s << u"512.0"_s;
    QTest::newRow("negative exponent") << u"2^-1"_s << u"0.5"_s;
    QTest::newRow("sign after operator") << u"3×-2"_s << u"-6.0"_s;
    QTest::newRow("precedence") << u"2+3×4"_s << u"14.0"_s;
    QTest::newRow("parentheses") << u"(2+3)×4"_s << u"20.0"_s;
    QTest::newRow("large") << u"10^21"_s << u"1e+21"_s;
    QTest::newRow("small") << u"1÷10000000"_s << u"1e-7"_s;
}

void CalculatorRulesTest::equalsShows() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    CalculatorRules calc;
    type(calc, typed);
    calc.press(u"="_s);
    QCOMPARE(calc.result(), shown);
    // After "=" the result text also replaces the expression, which is what lets the next key
    // carry on from it.
    QCOMPARE(calc.expression(), shown);
}

void CalculatorRulesTest::keySequences_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");
    const QString err = CalculatorRules::errorWord();
    // On an error the expression stays as typed, so the user can correct it; the result alone
    // changes to the error word.
    QTest::newRow("unclosed") << u"5×(2="_s << u"5×(2"_s << err;
    QTest::newRow("two points") << u"1.2.3="_s << u"1.2.3"_s << err;
    // There is no implied multiplication: 2π and 2(3) are errors, not products.
    QTest::newRow("number then pi") << u"2π="_s << u"2π"_s << err;
    QTest::newRow("number then parenthesis") << u"2(3)="_s << u"2(3)"_s << err;
    QTest::newRow("missing operand") << u"3+="_s << u"3+"_s << err;
    QTest::newRow("clear after error") << u"3+=C"_s << QString() << u"0"_s;
    QTest::newRow("back on empty") << u"⌫"_s << QString() << u"0"_s;
    // Back edits the expression and leaves the result alone, which is still 0 because nothing was
    // evaluated.
    QTest::newRow("back one") << u"12+⌫"_s << u"12"_s << u"0"_s;
    QTest::newRow("equals on empty") << u"="_s << QString() << u"0"_s;
    // An empty expression counts as zero here, and negating zero keeps the sign: -0.0.
    QTest::newRow("sign at start") << u"±"_s << u"-0.0"_s << u"-0.0"_s;
    QTest::newRow("sign of a result") << u"5=±"_s << u"-5.0"_s << u"-5.0"_s;
    // 3+ has no value to negate, so the sign key works on the text and puts a minus in front.
    // Pressing it again, as in the next row, takes the minus off.
    QTest::newRow("sign after error") << u"3+=±"_s << u"-3+"_s << err;
    QTest::newRow("sign after error twice") << u"3+=±±"_s << u"3+"_s << err;
    QTest::newRow("percent") << u"50%"_s << u"0.5"_s << u"0.5"_s;
    QTest::newRow("percent after error") << u"3+%"_s << u"3+"_s << err;
    // "=" leaves 9.0 in the expression, the keys extend it to 9.0×2, and the second "=" gives
    // 18.0.
    QTest::newRow("continue from result") << u"9=×2="_s << u"18.0"_s << u"18.0"_s;
    // The result text Infinity stays in the expression, but the parser does not read it as a
    // number, so carrying on from it ends in an error.
    QTest::newRow("infinity is no name") << u"1÷0=+1="_s << u"Infinity+1"_s << err;
    // Here the text carried on from is 1e+21. Its plus belongs to the exponent and must not be
    // read as an addition.
    QTest::newRow("exponent result continues") << u"10^21=×10="_s << u"1e+22"_s << u"1e+22"_s;
}

void CalculatorRulesTest::keySequences() {
    QFETCH(QString, keys);
    QFETCH(QString, expression);
    QFETCH(QString, result);
    CalculatorRules calc;
    type(calc, keys);
    QCOMPARE(calc.expression(), expression);
    QCOMPARE(calc.result(), result);
}

// The fewest digits that still identify the double, with .0 added to whole numbers. Values from
// 0.000001 up to but not including 1e21 are written out in full; outside that range an exponent is
// used.
void CalculatorRulesTest::shortestText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integral") << 5.0 << u"5.0"_s;
    QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
    QTest::newRow("fraction") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("smallest positional") << 0.000001 << u"0.000001"_s;
    QTest::newRow("below positional") << 1.5e-7 << u"1.5e-7"_s;
    QTest::newRow("largest positional") << 1e20 << u"100000000000000000000.0"_s;
    QTest::newRow("exponent") << 1e21 << u"1e+21"_s;
    QTest::newRow("exponent digits") << -1.25e300 << u"-1.25e+300"_s;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"Infinity"_s;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << u"NaN"_s;
}

void CalculatorRulesTest::shortestText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(DoubleText::shortest(value), text);
    double back = 0;
    // Infinity and NaN must read back as numbers too, unlike in a calculator expression. The value
    // itself is compared for finite rows.
    QVERIFY(DoubleText::readsAsNumber(text, &back));
    if (std::isfinite(value))
        QCOMPARE(back, value);
}

void CalculatorRulesTest::twelveDigits_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A true tie, since the double holds 1234567890125 exactly. The thirteenth digit is a 5 and
    // the twelfth goes from 2 to 3; rounding to even would have kept the 2.
    QTest::newRow("tie away from zero") << 1234567890125.0 << u"1.23456789013e+12"_s;
    QTest::newRow("negative tie") << -1234567890125.0 << u"-1.23456789013e+12"_s;
    // Fourteen nines round up to 1 at twelve digits. The new leading digit counts as one of the
    // twelve, so eleven decimals remain instead of twelve.
    QTest::newRow("carry") << 0.99999999999999 << u"1.00000000000"_s;
    // Leading zeros do not count as significant digits, so twelve digits follow them. The next row
    // is below 0.000001 and takes an exponent.
    QTest::newRow("small fixed") << 0.0000012345678901234 << u"0.00000123456789012"_s;
    QTest::newRow("below fixed") << 1.2345678901234e-7 << u"1.23456789012e-7"_s;
    QTest::newRow("zero") << 0.0 << u"0.00000000000"_s;
}

void CalculatorRulesTest::twelveDigits() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(DoubleText::precision(value, 12), text);
}

HALVIO_REGISTER_TEST(CalculatorRulesTest)
#include "calculator_rules_test.moc"
