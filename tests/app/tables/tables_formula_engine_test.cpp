// The formula engine: the formula cases on a small sheet (arithmetic follows muparser), cycles and
// failures as "ERR", out-of-range references, long formulas and chains, the number grammar, the
// column letters both ways and the written numbers.
#include "app/tables/tables_formula_engine.h"
#include "tests/support/test_registry.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using halvio::TablesFormulaEngine;

namespace {

// Row and column both count from 0, as the engine's methods take them.
struct CellAt {
    int row;
    int col;
};

// Turns an address into indexes: "B3" has one letter, giving column 1, and the rest, 3, gives row
// 2. The address must start with letters, since the optional column is read without a check.
CellAt at(const QString& address) {
    qsizetype i = 0;
    while (i < address.size() && address[i].isLetter())
        ++i;
    const qint64 col = *TablesFormulaEngine::_columnIndexFromLabel(QStringView(address).left(i));
    return {address.mid(i).toInt() - 1, int(col)};
}

// "A1=1|A2=2" onto a fresh 10 by 6 sheet.
void fill(TablesFormulaEngine& sheet, const QString& cells) {
    // The bar separates the cells, so a cell's own text cannot contain one in these tables.
    for (const QString& entry : cells.split(u'|', Qt::SkipEmptyParts)) {
        // Only the first equals sign splits: "A1==B1" puts the formula "=B1" into A1, while "A1=1"
        // puts in the plain text 1.
        const qsizetype eq = entry.indexOf(u'=');
        const CellAt c = at(entry.left(eq));
        sheet.setText(c.row, c.col, entry.mid(eq + 1));
    }
}

} // namespace

// The tests follow one order: setText() for the cells, _evaluateAll() once for the whole sheet,
// then computed() for what a cell shows. A changed text or size shows in the results only after
// the next evaluation.
class TablesFormulaEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formulaShows_data();
    void formulaShows();
    void cyclesAndFailures_data();
    void cyclesAndFailures();
    void longChainAndLongFormulas();
    void editsAndResizesRecompute();
    void numberGrammar_data();
    void numberGrammar();
    void columnLetters_data();
    void columnLetters();
    void writtenNumbers_data();
    void writtenNumbers();
};

// An empty expectation means that the cell shows nothing, either because the formula is not
// understood or because it has nothing to show. Failures that show "ERR" are in the next table.
void TablesFormulaEngineTest::formulaShows_data() {
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    QTest::newRow("sum skips words") << u"A1=1|A2=2|A3=x"_s << u"=SUM(A1:A3)"_s << u"3"_s;
    // A word is left out of the divisor too: 3 / 2 is 1.5, where counting it would give 1.
    QTest::newRow("average skips words") << u"A1=1|A2=2|A3=x"_s << u"=AVERAGE(A1:A3)"_s << u"1.5"_s;
    // Without a number there is no average, so the cell stays blank; the sum of nothing below is
    // 0.
    QTest::newRow("average of nothing") << QString() << u"=AVERAGE(B1:B3)"_s << QString();
    QTest::newRow("empty sum") << QString() << u"=SUM()"_s << u"0"_s;
    QTest::newRow("empty average") << QString() << u"=AVERAGE( )"_s << QString();
    QTest::newRow("equals alone") << QString() << u"="_s << QString();
    // A cell named twice counts twice, and case does not matter for functions or references.
    QTest::newRow("lower case twice") << u"A1=2"_s << u"=sum(a1,a1)"_s << u"4"_s;
    QTest::newRow("literal arguments") << QString() << u"=SUM(1,2)"_s << u"3"_s;
    QTest::newRow("corners either way") << u"A1=1|C3=2"_s << u"=SUM(C3:A1)"_s << u"3"_s;
    QTest::newRow("spaces inside") << u"A1=1|A2=2"_s << u"= SUM( A1 : A2 )"_s << u"3"_s;
    // Spaces are allowed inside the parentheses but not between the name and the opening one.
    QTest::newRow("space before parenthesis") << u"A1=1"_s << u"=SUM (A1)"_s << QString();
    QTest::newRow("unclosed") << u"A1=1"_s << u"=SUM(A1:A2"_s << QString();
    QTest::newRow("operators") << u"A1=5|B1=7"_s << u"=A1+B1"_s << u"12"_s;
    QTest::newRow("plain arithmetic") << QString() << u"=1+2"_s << u"3"_s;
    QTest::newRow("sum in arithmetic") << u"A1=4|A2=6"_s << u"=SUM(A1:A2)/4"_s << u"2.5"_s;
    QTest::newRow("lower case reference") << u"E5=9"_s << u"=e5"_s << u"9"_s;
    QTest::newRow("trailing zero") << QString() << u"=2.50"_s << u"2.5"_s;
    QTest::newRow("exponent") << QString() << u"=1e3"_s << u"1000"_s;
    // At the top level a comma is no thousands sign, though the next case shows that a cell
    // holding "1,000" is read as 1000.
    QTest::newRow("comma at top level") << QString() << u"=1,000"_s << QString();
    QTest::newRow("grouped cell") << u"A1=1,000"_s << u"=SUM(A1)"_s << u"1000"_s;
    QTest::newRow("beyond 64 bits") << QString() << u"=1e20"_s << u"100000000000000000000.0"_s;
    QTest::newRow("tiny") << QString() << u"=0.0000001"_s << u"1e-7"_s;
    // The nearest double to the sum is written with as many digits as it takes to read back the
    // same value, not rounded to 0.3.
    QTest::newRow("binary fraction")
        << u"A1=0.1|A2=0.2"_s << u"=SUM(A1:A2)"_s << u"0.30000000000000004"_s;
    QTest::newRow("row zero") << QString() << u"=A0"_s << QString();
    // The sheet has rows 1 to 10 and columns A to F, so A11 and G1 are the first addresses outside
    // it.
    QTest::newRow("below the grid") << QString() << u"=A11"_s << QString();
    QTest::newRow("right of the grid") << QString() << u"=G1"_s << QString();
    // A range is cut to the grid before it is read: nine ones and an empty A10, not millions of
    // rows.
    QTest::newRow("far range clipped")
        << u"A1=1|A2=1|A3=1|A4=1|A5=1|A6=1|A7=1|A8=1|A9=1"_s << u"=SUM(A1:A99999999)"_s << u"9"_s;
    QTest::newRow("huge reference") << QString() << u"=A99999999999999999999"_s << QString();
    QTest::newRow("unknown word") << QString() << u"=hello"_s << QString();
    // A letter without a row number is no reference, and it spoils the whole formula, even though
    // C1*2 could be worked out.
    QTest::newRow("bare column letter") << u"C1=2"_s << u"=C1*2+A"_s << QString();
    QTest::newRow("trailing operator") << QString() << u"=1+"_s << QString();
    QTest::newRow("unopened parenthesis") << QString() << u"=1)"_s << QString();
    QTest::newRow("number before parenthesis") << QString() << u"=2(3)"_s << QString();
    QTest::newRow("two references side by side") << u"A1=1"_s << u"=A1 A1"_s << QString();
    QTest::newRow("unknown function") << QString() << u"=SIN(1)"_s << QString();
    // muparser knows this operator, but the sheet does not offer it.
    QTest::newRow("ternary refused") << QString() << u"=1?2:3"_s << QString();
    QTest::newRow("eastern digits") << QString() << u"=١٢"_s << QString();
    // Such digits are a word to the engine, so SUM skips them like "x".
    QTest::newRow("eastern digit cell") << u"A1=١٢"_s << u"=SUM(A1)"_s << u"0"_s;
    QTest::newRow("empty reference") << QString() << u"=B2"_s << QString();
    // An empty cell is not zero in arithmetic: the result is blank and not 1.
    QTest::newRow("empty reference in arithmetic") << QString() << u"=B2+1"_s << QString();
    QTest::newRow("negated reference") << u"B2=3"_s << u"=-B2"_s << u"-3"_s;
    // Sixteen letters give a column number beyond 64 bits, which must not wrap round into the
    // grid.
    QTest::newRow("long column letters") << QString() << u"=ABCDEFGHIJKLMNOP1"_s << QString();
    // A2 needs the result of A1, and the sum needs both: 2.5 + 2.5.
    QTest::newRow("formula reads formula") << u"A1==2.5|A2==A1"_s << u"=SUM(A1:A2)"_s << u"5"_s;
    QTest::newRow("space before equals") << QString() << u" =1"_s << u"1"_s;
}

void TablesFormulaEngineTest::formulaShows() {
    QFETCH(QString, cells);
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    TablesFormulaEngine sheet(10, 6);
    fill(sheet, cells);
    sheet.setText(9, 5, formula); // F10, outside every cell and range read
    sheet._evaluateAll();
    QCOMPARE(sheet.computed(9, 5), shown);
    // The next edit evaluates the kept parsed forms again (muparser crashed there on a formula
    // its first evaluation had refused).
    sheet.setText(0, 5, u"1"_s);
    // The changed cell is F1, which no case reads, so the second result must equal the first.
    sheet._evaluateAll();
    QCOMPARE(sheet.computed(9, 5), shown);
}

// Cells that fail show "ERR". The lists of addresses and expected texts run in parallel.
void TablesFormulaEngineTest::cyclesAndFailures_data() {
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("self") << u"A1==A1"_s << QStringList{u"A1"_s} << QStringList{u"ERR"_s};
    QTest::newRow("pair") << u"A1==B1|B1==A1"_s << QStringList{u"A1"_s, u"B1"_s}
                          << QStringList{u"ERR"_s, u"ERR"_s};
    // C1 lies inside its own range. D1 is in no cycle but reads a cell that is, so it fails as
    // well.
    QTest::newRow("range holding itself")
        << u"A1==B1|B1==A1|C1==SUM(A1:C1)|D1==C1"_s << QStringList{u"C1"_s, u"D1"_s}
        << QStringList{u"ERR"_s, u"ERR"_s};
    QTest::newRow("beside a cycle") << u"A1==B1|B1==A1|A2=1|A3=2|D4==SUM(A2:A3)"_s
                                    << QStringList{u"D4"_s} << QStringList{u"3"_s};
    // In floating point 1/0 is infinite and 0/0 is not a number. Neither can be shown, so both
    // count as failures.
    QTest::newRow("division by zero")
        << u"A1==1/0|A2==0/0"_s << QStringList{u"A1"_s, u"A2"_s} << QStringList{u"ERR"_s, u"ERR"_s};
    QTest::newRow("constants") << u"A1==NaN|A2==Infinity|A3=NaN|A4==A3"_s
                               << QStringList{u"A1"_s, u"A2"_s, u"A4"_s}
                               << QStringList{u"ERR"_s, u"ERR"_s, u"ERR"_s};
    // Both cells are valid numbers, but 2e308 is above the largest double, about 1.8e308.
    QTest::newRow("overflowing sum")
        << u"A1=1e308|A2=1e308|B1==SUM(A1:A2)"_s << QStringList{u"B1"_s} << QStringList{u"ERR"_s};
    // Within a function's list an oversized row fails the cell, whereas alone in a formula it
    // leaves the cell blank.
    QTest::newRow("huge row in a list")
        << u"B1==SUM(A99999999999999999999)|B2==AVERAGE(A1,A99999999999999999999)"_s
        << QStringList{u"B1"_s, u"B2"_s} << QStringList{u"ERR"_s, u"ERR"_s};
    // A failure passes on through arithmetic and through SUM alike; it is not skipped the way a
    // word is.
    QTest::newRow("reaching a failed cell")
        << u"A1==1/0|B1==A1+1|C1==SUM(B1)"_s << QStringList{u"B1"_s, u"C1"_s}
        << QStringList{u"ERR"_s, u"ERR"_s};
    QTest::newRow("failure does not stop the pass")
        << u"A1==A1|F10==2*3"_s << QStringList{u"F10"_s} << QStringList{u"6"_s};
}

void TablesFormulaEngineTest::cyclesAndFailures() {
    QFETCH(QString, cells);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, shown);
    TablesFormulaEngine sheet(10, 6);
    fill(sheet, cells);
    sheet._evaluateAll();
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const CellAt c = at(addresses[i]);
        QCOMPARE(sheet.computed(c.row, c.col), shown[i]);
    }
}

void TablesFormulaEngineTest::longChainAndLongFormulas() {
    // A1 = A2, A2 = A3, … down 10,000 rows, ending in a number: no deep stack.
    const int rows = 10000;
    TablesFormulaEngine chain(rows, 1);
    // Index r is row r + 1 of the sheet, so the cell below it is A(r + 2). Each cell depends on
    // one that comes later, so the value has to travel up from the very end.
    for (int r = 0; r < rows - 1; ++r)
        chain.setText(r, 0, u"=A%1"_s.arg(r + 2));
    chain.setText(rows - 1, 0, u"42"_s);
    chain._evaluateAll();
    QCOMPARE(chain.computed(0, 0), u"42"_s);
    QCOMPARE(chain.computed(rows / 2, 0), u"42"_s);
    // Closing the chain into a ring fails every cell of it.
    chain.setText(rows - 1, 0, u"=A1"_s);
    // The last cell now reads the first, so no cell in the ring has a value to start from.
    chain._evaluateAll();
    QCOMPARE(chain.computed(0, 0), u"ERR"_s);
    QCOMPARE(chain.computed(rows - 1, 0), u"ERR"_s);

    TablesFormulaEngine sheet(10, 6);
    sheet.setText(0, 0, u"1"_s);
    // About 10,000 characters of references: evaluated.
    QString longFormula = u"=A1"_s;
    // Each step adds three characters to the first three, so the length stays a multiple of three
    // and stops at 10,002.
    while (longFormula.size() < 10000)
        longFormula += u"+A1"_s;
    sheet.setText(0, 1, longFormula);
    // 25,000 characters: beyond what the parser takes, so not understood.
    QString tooLong = u"=1"_s;
    while (tooLong.size() < 25000)
        tooLong += u"+1"_s;
    sheet.setText(0, 2, tooLong);
    sheet._evaluateAll();
    // One reference per three characters, each worth 1: 10,002 / 3 = 3334.
    QCOMPARE(sheet.computed(0, 1), QString::number(longFormula.size() / 3));
    // Too long counts as not understood, so the cell is blank and not "ERR".
    QCOMPARE(sheet.computed(0, 2), QString());
}

void TablesFormulaEngineTest::editsAndResizesRecompute() {
    TablesFormulaEngine sheet(2, 2);
    // The range reaches beyond the two rows and is cut to A2:B2 for now. Its written form must
    // keep B9, so that rows added later are included.
    sheet.setText(0, 0, u"=SUM(A2:B9)"_s);
    sheet.setText(1, 1, u"4"_s);
    sheet._evaluateAll();
    QCOMPARE(sheet.computed(0, 0), u"4"_s);
    // A kept parsed form sees the new values and the grown grid.
    sheet.resize(3, 2);
    sheet.setText(2, 0, u"6"_s);
    sheet._evaluateAll();
    // The formula was not typed again, yet it takes in the new row: 4 + 6.
    QCOMPARE(sheet.computed(0, 0), u"10"_s);
    sheet.setText(0, 0, u"=A3*2"_s);
    sheet._evaluateAll();
    // A new text replaces the old parsed form: 6 * 2.
    QCOMPARE(sheet.computed(0, 0), u"12"_s);
    // Shrinking drops the texts outside and the reference then reads nothing.
    sheet.resize(2, 2);
    sheet._evaluateAll();
    // Neither the old 12 nor "ERR": a reference outside the grid leaves the cell blank.
    QCOMPARE(sheet.computed(0, 0), QString());
    QCOMPARE(sheet.text(2, 0), QString());
    QCOMPARE(sheet.rows(), 2);
    sheet.resize(0, 0);
    // A sheet never gets smaller than one cell, even when asked for none.
    QCOMPARE(sheet.rows(), 1);
    QCOMPARE(sheet.cols(), 1);
    // Plain cells show their trimmed text.
    sheet.setText(0, 0, u"  abc  "_s);
    sheet._evaluateAll();
    QCOMPARE(sheet.computed(0, 0), u"abc"_s);
}

// What counts as a number in a text: spaces around it, a sign, a point at either end and an
// exponent are fine, but the whole text has to fit.
void TablesFormulaEngineTest::numberGrammar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("integer") << u"42"_s << true << 42.0;
    QTest::newRow("spaces and sign") << u"  -3.5 "_s << true << -3.5;
    QTest::newRow("plus") << u"+7"_s << true << 7.0;
    QTest::newRow("trailing point") << u"5."_s << true << 5.0;
    QTest::newRow("leading point") << u".25"_s << true << 0.25;
    QTest::newRow("exponent") << u"1E-2"_s << true << 0.01;
    QTest::newRow("signed exponent") << u"2e+3"_s << true << 2000.0;
    // Grammar and range are separate questions: the text is a number, though its value overflows
    // to infinity. Below the range it becomes 0.
    QTest::newRow("beyond range") << u"1e400"_s << true << inf;
    QTest::newRow("negative beyond range") << u"-1e400"_s << true << -inf;
    QTest::newRow("below range") << u"1e-400"_s << true << 0.0;
    // Only this exact spelling is accepted; the lower case one further down is not.
    QTest::newRow("infinity") << u"Infinity"_s << true << inf;
    QTest::newRow("point alone") << u"."_s << false << 0.0;
    QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
    // Commas are refused here, so the grouped "1,000" that SUM accepts from a cell must lose its
    // comma before it reaches this reader.
    QTest::newRow("decimal comma") << u"1,5"_s << false << 0.0;
    QTest::newRow("eastern digits") << u"١٢٣"_s << false << 0.0;
    QTest::newRow("lower case infinity") << u"infinity"_s << false << 0.0;
    QTest::newRow("hex") << u"0x10"_s << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
}

void TablesFormulaEngineTest::numberGrammar() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> read = TablesFormulaEngine::readNumber(text);
    QCOMPARE(read.has_value(), isNumber);
    // For texts that are no number, the value column only fills the table and is not compared.
    if (isNumber)
        QCOMPARE(*read, value);
}

// Letters count like digits from 1 to 26 with no zero, and the index is one less: CV is 3 * 26 +
// 22 = 100, so index 99. That is why AA follows Z directly, at 26.
void TablesFormulaEngineTest::columnLetters_data() {
    QTest::addColumn<QString>("letters");
    QTest::addColumn<qint64>("index");
    QTest::newRow("A") << u"A"_s << qint64(0);
    QTest::newRow("Z") << u"Z"_s << qint64(25);
    QTest::newRow("AA") << u"AA"_s << qint64(26);
    QTest::newRow("AZ") << u"AZ"_s << qint64(51);
    QTest::newRow("BA") << u"BA"_s << qint64(52);
    QTest::newRow("ZZ") << u"ZZ"_s << qint64(701);
    QTest::newRow("AAA") << u"AAA"_s << qint64(702);
    QTest::newRow("CV") << u"CV"_s << qint64(99);
}

void TablesFormulaEngineTest::columnLetters() {
    QFETCH(QString, letters);
    QFETCH(qint64, index);
    QCOMPARE(TablesFormulaEngine::_columnIndexFromLabel(letters), std::optional<qint64>(index));
    // Lower case is read the same way, while labels are written in capitals.
    QCOMPARE(TablesFormulaEngine::_columnIndexFromLabel(letters.toLower()),
             std::optional<qint64>(index));
    QCOMPARE(TablesFormulaEngine::_columnLabel(index), letters);
}

// Whole numbers that fit 64 bits are written without a point. Others take the shortest digits that
// read back the same, with an exponent from 1e21 up and below 0.000001.
void TablesFormulaEngineTest::writtenNumbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("3") << 3.0 << u"3"_s;
    // The sign of a negative zero must not reach the cell as "-0".
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("1e18") << 1e18 << u"1000000000000000000"_s;
    QTest::newRow("2.5") << 2.5 << u"2.5"_s;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("0.000001") << 0.000001 << u"0.000001"_s;
    QTest::newRow("1e20") << 1e20 << u"100000000000000000000.0"_s;
    QTest::newRow("1e21") << 1e21 << u"1e+21"_s;
    QTest::newRow("1.5e-7") << 1.5e-7 << u"1.5e-7"_s;
    QTest::newRow("negative") << -12.0 << u"-12"_s;
    // One more than the largest 64-bit integer, so it is written as a double: the shortest digits,
    // filled up with zeros, and ".0".
    QTest::newRow("2^63") << 9223372036854775808.0 << u"9223372036854776000.0"_s;
}

void TablesFormulaEngineTest::writtenNumbers() {
    QFETCH(double, value);
    QFETCH(QString, written);
    QCOMPARE(TablesFormulaEngine::_formatNumber(value), std::optional<QString>(written));
    // What is not finite has no written form; the empty result keeps such a value from being shown
    // as a number.
    QVERIFY(!TablesFormulaEngine::_formatNumber(std::nan("")));
    QVERIFY(!TablesFormulaEngine::_formatNumber(-std::numeric_limits<double>::infinity()));
}

HALVIO_REGISTER_TEST(TablesFormulaEngineTest)
#include "tables_formula_engine_test.moc"
