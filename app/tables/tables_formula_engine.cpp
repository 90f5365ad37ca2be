/*
 * Computes a grid of cells whose texts may be formulas with references, ranges, SUM and AVERAGE.
 * assignText() sorts a cell into plain text or formula; a formula is compiled on first use into an
 * expression over bound variables. _evaluateAll() settles the plain cells, then evaluateFrom()
 * works through formulas with their dependencies first and finishFormula() computes each one. The
 * results sit in m_state and m_value for other formulas and in each cell's computed text for
 * display, so edits show only after the next _evaluateAll().
 */
#include "app/tables/tables_formula_engine.h"

#include "app/tools/double_text.h"
#include "platform/tools/expression_system.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A formula goes from Pending to Active while it is on the evaluation stack, then to one of the
// last three. Plain cells go straight to Number or NoNumber. Meeting an Active cell as a
// dependency means a cycle.
enum State : unsigned char { Pending, Active, Number, NoNumber, Failed };

// Values that are not numbers travel through muparser as quiet NaNs with a payload of ours: a
// cell without a number (skipped by SUM and AVERAGE, an empty result elsewhere) and a range
// (its index in the formula's list). Arithmetic keeps a NaN operand's payload.
constexpr std::uint64_t kTagMask = 0x7FFFF00000000000ull;
// The mask leaves out the sign bit, so a negated tag is still recognised. An ordinary quiet NaN,
// 0x7FF8000000000000, matches neither tag and counts as a real result.
constexpr std::uint64_t kEmptyTag = 0x7FF8E00000000000ull;
// The low 32 bits are free for the index of the range.
constexpr std::uint64_t kRangeTag = 0x7FF8D00000000000ull;

// The bits are copied with memcpy because reading a double through an integer pointer would be
// undefined behaviour.
double tagged(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

bool isEmptyTag(double v) {
    return (bitsOf(v) & kTagMask) == kEmptyTag;
}

std::optional<std::size_t> rangeTag(double v) {
    const std::uint64_t b = bitsOf(v);
    if ((b & kTagMask) != kRangeTag)
        return std::nullopt;
    return std::size_t(b & 0xFFFFFFFFull);
}

bool isLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// ASCII digits only; QChar::isDigit() would also accept digits of other scripts, which
// std::from_chars cannot read.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isNameChar(QChar c) {
    return isLetter(c) || isDigit(c) || c == u'_';
}

// Formulas longer than muparser's limit are not understood.
constexpr qsizetype kMaxFormula = 20000;

// May lie outside the grid: "A0" gives row -1. Users of an address check its bounds before turning
// it into a cell index.
struct Address {
    qint64 row = 0; // 0-based
    qint64 col = 0;
};

// Letters then digits at `at`: the address and the end. `overflow` when the row number does not
// fit 64 bits. False when the text there has another shape.
bool scanAddress(const QString& s, qsizetype at, Address* out, qsizetype* end, bool* overflow) {
    qsizetype j = at;
    while (j < s.size() && isLetter(s[j]))
        ++j;
    qsizetype k = j;
    while (k < s.size() && isDigit(s[k]))
        ++k;
    // Both parts are required and the name must end here, so "A1B" and "A1_" are not addresses.
    if (j == at || k == j || (k < s.size() && isNameChar(s[k])))
        return false;
    *end = k;
    const QByteArray digits = QStringView(s).mid(j, k - j).toLatin1();
    qint64 row = 0;
    const auto r = std::from_chars(digits.constData(), digits.constData() + digits.size(), row);
    *overflow = r.ec != std::errc();
    const std::optional<qint64> col =
        TablesFormulaEngine::_columnIndexFromLabel(QStringView(s).mid(at, j - at));
    // "B12" gives row 11 and column 1. When the number overflows, from_chars leaves row at 0, and
    // callers go by the overflow flag instead.
    out->row = row - 1;
    // A column label too long for 64 bits becomes the largest index, which is outside the grid and
    // so reads as a cell without a number.
    out->col = col.value_or(std::numeric_limits<qint64>::max());
    return true;
}

qsizetype skipSpaces(const QString& s, qsizetype i) {
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

} // namespace

// One compiled formula. The parser holds pointers to the elements of values and to this object, so
// neither may move after compile(); the cell keeps the object on the heap, which lets cells move
// freely on a resize.
struct TablesFormulaEngine::Formula {
    // Both corners are included, and compile() stores the smaller row and column first.
    struct Range {
        qint64 r0, c0, r1, c1;
    };
    TablesFormulaEngine* engine = nullptr;
    // A row number inside SUM or AVERAGE that does not fit 64 bits: the cell shows the marker.
    bool fails = false;
    // Stays false when compile() gives up early or the parser refuses the expression; the cell
    // then shows an empty result, not the marker.
    bool understood = false;
    std::vector<Address> refs;
    std::vector<Range> ranges;
    // Bound to muparser: one value per reference, one tag per range, then the empty tag.
    std::vector<double> values;
    std::unique_ptr<ExpressionSystem::Parser> arithmetic;

    // The in-grid part of range i, as cell indices through `visit`; false stops.
    template <typename F> void walkRange(const Range& r, F&& visit) const {
        // Clipping first means a huge range such as A1:A999999999 costs no more than the rows that
        // exist.
        const qint64 r0 = std::max<qint64>(r.r0, 0), c0 = std::max<qint64>(r.c0, 0);
        const qint64 r1 = std::min<qint64>(r.r1, engine->m_rows - 1);
        const qint64 c1 = std::min<qint64>(r.c1, engine->m_cols - 1);
        for (qint64 row = r0; row <= r1; ++row)
            for (qint64 col = c0; col <= c1; ++col)
                visit(std::size_t(row) * std::size_t(engine->m_cols) + std::size_t(col));
    }

    // Shared by both functions. Empty arguments are skipped, a range contributes its Number cells,
    // and anything else is added as it stands, so a real NaN carries through to the sum.
    void add(const double* args, int n, double* sum, int* count) const {
        for (int i = 0; i < n; ++i) {
            if (isEmptyTag(args[i]))
                continue;
            if (const auto range = rangeTag(args[i])) {
                if (*range < ranges.size())
                    walkRange(ranges[*range], [&](std::size_t idx) {
                        if (engine->m_state[idx] == Number) {
                            *sum += engine->m_value[idx];
                            ++*count;
                        }
                    });
                continue;
            }
            *sum += args[i];
            ++*count;
        }
    }

    static double sumOf(void* data, const double* args, int n) {
        double sum = 0;
        int count = 0;
        static_cast<const Formula*>(data)->add(args, n, &sum, &count);
        return sum;
    }

    // With nothing to average the empty tag is returned, which leaves the cell blank, whereas SUM
    // of the same arguments gives 0.
    static double averageOf(void* data, const double* args, int n) {
        double sum = 0;
        int count = 0;
        static_cast<const Formula*>(data)->add(args, n, &sum, &count);
        return count == 0 ? tagged(kEmptyTag) : sum / count;
    }

    // Rewrites the references and ranges of `body` into bound names and parses it.
    void compile(const QString& body) {
        if (body.size() > kMaxFormula)
            return;
        QString out;
        out.reserve(body.size() + 16);
        // One entry per open parenthesis, true when it belongs to SUM or AVERAGE. It lets the
        // matching ')' know whether to lower functionDepth, so in SUM((A1)+B1) the inner pair does
        // not end the function.
        std::vector<bool> functionParens;
        int functionDepth = 0;
        bool pendingFunction = false;
        // Repeated references share a variable: "A1+B2*a1" becomes "_0+_1*_0".
        const auto refName = [this](const Address& a) -> QString {
            for (std::size_t i = 0; i < refs.size(); ++i)
                if (refs[i].row == a.row && refs[i].col == a.col)
                    return u"_"_s + QString::number(i);
            refs.push_back(a);
            return u"_"_s + QString::number(refs.size() - 1);
        };
        qsizetype i = 0;
        const qsizetype n = body.size();
        while (i < n) {
            const QChar ch = body[i];
            if (isLetter(ch)) {
                Address first;
                qsizetype end = 0;
                bool overflow = false;
                if (scanAddress(body, i, &first, &end, &overflow)) {
                    // Spaces are allowed on both sides of the colon. Without a second address
                    // after it, the formula is not understood.
                    const qsizetype colon = skipSpaces(body, end);
                    if (colon < n && body[colon] == u':') {
                        Address second;
                        qsizetype end2 = 0;
                        bool overflow2 = false;
                        if (!scanAddress(body, skipSpaces(body, colon + 1), &second, &end2,
                                         &overflow2))
                            return;
                        // Inside SUM or AVERAGE an overflowing row number yields the error marker,
                        // elsewhere an empty cell.
                        if (overflow || overflow2) {
                            fails = functionDepth > 0;
                            return;
                        }
                        // The corners may be typed in either direction: B3:A1 is stored as A1:B3.
                        ranges.push_back(
                            {std::min(first.row, second.row), std::min(first.col, second.col),
                             std::max(first.row, second.row), std::max(first.col, second.col)});
                        out += u"_r"_s + QString::number(ranges.size() - 1);
                        i = end2;
                        continue;
                    }
                    if (overflow) {
                        fails = functionDepth > 0;
                        return;
                    }
                    out += refName(first);
                    i = end;
                    continue;
                }
                qsizetype m = i;
                while (m < n && isNameChar(body[m]))
                    ++m;
                const QString word = body.mid(i, m - i);
                const QString upper = word.toUpper();
                // The two function names work in any letter case. Other words pass unchanged, and
                // the parser decides whether it knows them.
                if (upper == u"SUM"_s || upper == u"AVERAGE"_s) {
                    out += upper;
                    pendingFunction = true;
                } else {
                    out += word;
                }
                i = m;
                continue;
            }
            if (isDigit(ch) || ch == u'.') {
                qsizetype m = i;
                while (m < n && (isDigit(body[m]) || body[m] == u'.'))
                    ++m;
                // The exponent is taken along with the number; otherwise the "e5" of "1e5" would
                // be scanned as the address E5.
                if (m < n && (body[m] == u'e' || body[m] == u'E')) {
                    qsizetype e = m + 1;
                    if (e < n && (body[e] == u'+' || body[e] == u'-'))
                        ++e;
                    if (e < n && isDigit(body[e])) {
                        while (e < n && isDigit(body[e]))
                            ++e;
                        m = e;
                    }
                }
                out += QStringView(body).mid(i, m - i);
                i = m;
                continue;
            }
            if (ch == u'(') {
                functionParens.push_back(pendingFunction);
                out += ch;
                ++i;
                if (pendingFunction) {
                    ++functionDepth;
                    // An empty list sums to 0 (muparser refuses a call without arguments).
                    const qsizetype next = skipSpaces(body, i);
                    if (next < n && body[next] == u')')
                        out += u"_e"_s;
                }
                pendingFunction = false;
                continue;
            }
            if (ch == u')' && !functionParens.empty()) {
                if (functionParens.back())
                    --functionDepth;
                functionParens.pop_back();
            }
            // Spaces keep the flag, so "SUM (A1)" still counts as a call.
            if (!ch.isSpace())
                pendingFunction = false;
            out += ch;
            ++i;
        }
        // Sized once, before the parser receives pointers to the elements; growing it later would
        // leave those pointers dangling. The order is references, ranges, then the empty tag.
        values.assign(refs.size() + ranges.size() + 1, 0.0);
        arithmetic = ExpressionSystem::instance().createParser();
        bool defined = true;
        for (std::size_t r = 0; r < refs.size(); ++r)
            defined = defined && arithmetic->defineVariable(u"_%1"_s.arg(r), &values[r]);
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            values[refs.size() + r] = tagged(kRangeTag | r);
            defined =
                defined && arithmetic->defineVariable(u"_r%1"_s.arg(r), &values[refs.size() + r]);
        }
        values.back() = tagged(kEmptyTag);
        defined =
            defined && arithmetic->defineVariable(u"_e"_s, &values.back()) &&
            arithmetic->defineConstant(u"NaN"_s, std::numeric_limits<double>::quiet_NaN()) &&
            arithmetic->defineConstant(u"Infinity"_s, std::numeric_limits<double>::infinity()) &&
            arithmetic->defineFunction(u"SUM"_s, sumOf, this) &&
            arithmetic->defineFunction(u"AVERAGE"_s, averageOf, this);
        // A parser with only part of its names bound is dropped, and the formula stays not
        // understood.
        if (!defined) {
            arithmetic.reset();
            return;
        }
        understood = arithmetic->setExpression(out);
    }
};

TablesFormulaEngine::TablesFormulaEngine(int rows, int cols) {
    reset(rows, cols);
}

TablesFormulaEngine::~TablesFormulaEngine() = default;

QString TablesFormulaEngine::errorMarker() {
    return u"ERR"_s;
}

// Builds a grid of at least one cell. Data beyond its bounds is ignored and cells without data
// stay empty. Computed texts are not filled until _evaluateAll() runs.
void TablesFormulaEngine::reset(int rows, int cols, const std::vector<QStringList>& data) {
    m_rows = std::max(1, rows);
    m_cols = std::max(1, cols);
    // Cleared first so that the resize creates new cells and keeps none of the old texts or
    // formulas.
    m_cells.clear();
    m_cells.resize(std::size_t(m_rows) * std::size_t(m_cols));
    for (int r = 0; r < m_rows && r < int(data.size()); ++r)
        for (int c = 0; c < m_cols && c < data[r].size(); ++c)
            assignText(cell(r, c), data[r][c]);
}

// Keeps the cells in the area common to both sizes, compiled formulas included, since those hold
// addresses and not cell indices.
void TablesFormulaEngine::resize(int rows, int cols) {
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    std::vector<Cell> cells(std::size_t(rows) * std::size_t(cols));
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = std::move(cell(r, c));
    // The old dimensions must hold until here because cell() finds the moved cells by them. States
    // and values still match the old grid until the next _evaluateAll().
    m_cells = std::move(cells);
    m_rows = rows;
    m_cols = cols;
}

QString TablesFormulaEngine::text(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return {};
    return cell(row, col).text;
}

QString TablesFormulaEngine::computed(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return {};
    return cell(row, col).computed;
}

bool TablesFormulaEngine::isFormula(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return false;
    return cell(row, col).formula;
}

void TablesFormulaEngine::setText(int row, int col, const QString& text) {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return;
    assignText(cell(row, col), text);
}

void TablesFormulaEngine::assignText(Cell& c, const QString& text) {
    // An unchanged text keeps its compiled formula.
    if (c.text == text)
        return;
    c.text = text;
    c.parsed.reset();
    const QString trimmed = text.trimmed();
    c.formula = trimmed.startsWith(u'=');
    c.plainNumber.reset();
    if (!c.formula) {
        QString plain = trimmed;
        // Commas are dropped as group separators, so "1,234" offers 1234 to formulas while the
        // cell goes on showing the comma.
        plain.remove(u',');
        c.plainNumber = readNumber(plain);
    }
}

// Compiles once per text, without the leading '='. A formula that was not understood is kept too
// and not compiled again until its text changes.
TablesFormulaEngine::Formula& TablesFormulaEngine::parsedFormula(Cell& c) {
    if (!c.parsed) {
        c.parsed = std::make_unique<Formula>();
        c.parsed->engine = this;
        c.parsed->compile(c.text.trimmed().mid(1));
    }
    return *c.parsed;
}

void TablesFormulaEngine::_evaluateAll() {
    const std::size_t count = m_cells.size();
    m_state.assign(count, Pending);
    m_value.assign(count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        Cell& c = m_cells[i];
        if (c.formula)
            continue;
        c.computed = c.text.trimmed();
        // A plain cell offers its number to formulas, an infinity or NaN included.
        m_state[i] = c.plainNumber ? Number : NoNumber;
        m_value[i] = c.plainNumber.value_or(0);
    }
    // Formulas already settled as another's dependency are no longer Pending and are passed over,
    // so each is computed once per run.
    for (std::size_t i = 0; i < count; ++i)
        if (m_state[i] == Pending)
            evaluateFrom(i);
}

void TablesFormulaEngine::evaluateFrom(std::size_t start) {
    // Depth-first over the formulas a formula reads, on a heap stack: each frame resumes its
    // walk over references, then ranges, where it stopped.
    struct Frame {
        std::size_t index;
        // Counts through the references and on into the ranges; pos is the place within the
        // current range.
        std::size_t item = 0;
        std::size_t pos = 0;
        bool failed = false;
    };
    std::vector<Frame> stack;
    m_state[start] = Active;
    stack.push_back({start});
    while (!stack.empty()) {
        // This reference dies with the next push or pop of the stack, so the index and the failure
        // flag are copied out before the frame is popped.
        Frame& frame = stack.back();
        Formula& f = parsedFormula(m_cells[frame.index]);
        std::optional<std::size_t> next;
        while (!frame.failed && !next) {
            std::optional<std::size_t> dep;
            if (frame.item < f.refs.size()) {
                const Address& a = f.refs[frame.item++];
                // An address outside the grid adds no dependency.
                if (a.row >= 0 && a.col >= 0 && a.row < m_rows && a.col < m_cols)
                    dep = std::size_t(a.row) * std::size_t(m_cols) + std::size_t(a.col);
            } else if (frame.item < f.refs.size() + f.ranges.size()) {
                const auto& r = f.ranges[frame.item - f.refs.size()];
                const qint64 r0 = std::max<qint64>(r.r0, 0), c0 = std::max<qint64>(r.c0, 0);
                const qint64 r1 = std::min<qint64>(r.r1, m_rows - 1);
                const qint64 c1 = std::min<qint64>(r.c1, m_cols - 1);
                const qint64 width = c1 - c0 + 1;
                const qint64 area = (r1 < r0 || c1 < c0) ? 0 : (r1 - r0 + 1) * width;
                // Cells are visited row by row. B2:C4 has r0 = 1, c0 = 1, width 2 and area 6, so
                // pos 3 gives row 2 and column 2, which is C3. An empty area never reaches the
                // division by width.
                if (qint64(frame.pos) < area) {
                    const qint64 row = r0 + qint64(frame.pos) / width;
                    const qint64 col = c0 + qint64(frame.pos) % width;
                    ++frame.pos;
                    dep = std::size_t(row) * std::size_t(m_cols) + std::size_t(col);
                } else {
                    ++frame.item;
                    frame.pos = 0;
                }
            } else {
                break;
            }
            if (!dep)
                continue;
            switch (m_state[*dep]) {
            case Pending:
                next = dep;
                break;
            // A cycle or a failed dependency fails this formula as well. With A1 "=B1" and B1
            // "=A1", B1 finds A1 Active and fails, then A1 fails in turn.
            case Active:
            case Failed:
                frame.failed = true;
                break;
            default:
                break;
            }
        }
        if (next) {
            // Marked before its frame runs, so that a path leading back to it is seen as a cycle.
            m_state[*next] = Active;
            stack.push_back({*next});
            continue;
        }
        const std::size_t index = frame.index;
        const bool failed = frame.failed;
        stack.pop_back();
        if (failed) {
            m_state[index] = Failed;
            m_cells[index].computed = errorMarker();
        } else {
            finishFormula(index);
        }
        // The waiting frame has already moved past this dependency and will not look at its state
        // again, so the failure is handed over here.
        if (!stack.empty() && m_state[index] == Failed)
            stack.back().failed = true;
    }
}

// Runs when the dependencies are settled, none of them failed. The bound variables are refilled on
// each run because the cells behind them may have changed.
void TablesFormulaEngine::finishFormula(std::size_t index) {
    Cell& c = m_cells[index];
    Formula& f = parsedFormula(c);
    const auto setNone = [&] {
        m_state[index] = NoNumber;
        c.computed.clear();
    };
    const auto setFailed = [&] {
        m_state[index] = Failed;
        c.computed = errorMarker();
    };
    if (f.fails)
        return setFailed();
    if (!f.understood)
        return setNone();
    for (std::size_t r = 0; r < f.refs.size(); ++r) {
        const Address& a = f.refs[r];
        // Cells without a number, and addresses outside the grid, enter as the empty tag, so
        // "=A1+1" over a text cell comes out blank.
        double v = tagged(kEmptyTag);
        if (a.row >= 0 && a.col >= 0 && a.row < m_rows && a.col < m_cols) {
            const std::size_t dep = std::size_t(a.row) * std::size_t(m_cols) + std::size_t(a.col);
            if (m_state[dep] == Number)
                v = m_value[dep];
        }
        f.values[r] = v;
    }
    const std::optional<double> result = f.arithmetic->evaluate();
    // A result that still carries a tag is no number: a bare range such as "=A1:B2" leaves the
    // cell blank.
    if (!result || isEmptyTag(*result) || rangeTag(*result))
        return setNone();
    // An infinite or ordinary NaN result has no text and turns into the error marker.
    const std::optional<QString> text = _formatNumber(*result);
    if (!text)
        return setFailed();
    m_state[index] = Number;
    // The number written reads back exactly; a negative zero becomes zero.
    m_value[index] = *result == 0 ? 0.0 : *result;
    c.computed = *text;
}

// Reads the letters as base 26 with digits 1 to 26: "AA" is 1 * 26 + 1 = 27, so index 26.
std::optional<qint64> TablesFormulaEngine::_columnIndexFromLabel(QStringView letters) {
    qint64 value = 0;
    for (QChar ch : letters) {
        const int digit = ch.toUpper().unicode() - 64;
        // Tested before multiplying, as signed overflow would be undefined.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 26)
            return std::nullopt;
        value = value * 26 + digit;
    }
    return value - 1;
}

// The inverse of _columnIndexFromLabel(). Index 27 starts with n = 28, gives 'B', goes on with n =
// 1, gives 'A', and so yields "AB".
QString TablesFormulaEngine::_columnLabel(qint64 index) {
    QString out;
    for (quint64 n = quint64(index) + 1; n >= 1; n = (n - 1) / 26)
        out.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return out;
}

std::optional<QString> TablesFormulaEngine::_formatNumber(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double limit = 9223372036854775808.0; // 2^63
    const double truncated = std::trunc(value);
    // Whole values are written without a fraction or exponent. The strict bounds keep the cast to
    // qint64 in range, and -0.0 comes out as "0".
    if (truncated == value && truncated > -limit && truncated < limit)
        return QString::number(qint64(truncated));
    return DoubleText::shortest(value);
}

// Accepts a whole number text or nothing: "5." and ".5" are numbers, while ".", "1e" and "12abc"
// are not.
std::optional<double> TablesFormulaEngine::readNumber(QStringView text) {
    const QString trimmed = text.trimmed().toString();
    qsizetype i = 0;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars refuses a leading '+'.
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        negative = trimmed[i++] == u'-';
    const QStringView rest = QStringView(trimmed).mid(i);
    const double sign = negative ? -1.0 : 1.0;
    if (rest == u"Infinity")
        return sign * std::numeric_limits<double>::infinity();
    if (rest == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    // Digits [. digits] or . digits, then an optional exponent; nothing more.
    qsizetype k = 0;
    const qsizetype n = rest.size();
    qsizetype intDigits = 0, fracDigits = 0;
    while (k < n && isDigit(rest[k]))
        ++k, ++intDigits;
    if (k < n && rest[k] == u'.') {
        ++k;
        while (k < n && isDigit(rest[k]))
            ++k, ++fracDigits;
    }
    if (intDigits == 0 && fracDigits == 0)
        return std::nullopt;
    if (k < n && (rest[k] == u'e' || rest[k] == u'E')) {
        ++k;
        if (k < n && (rest[k] == u'+' || rest[k] == u'-'))
            ++k;
        qsizetype expDigits = 0;
        while (k < n && isDigit(rest[k]))
            ++k, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (k != n)
        return std::nullopt;
    const QByteArray latin = rest.toLatin1();
    double v = 0;
    const auto r = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    // from_chars leaves v untouched here, so the sign of the exponent decides: "1e400" becomes
    // infinity and "1e-400" zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the double range: an infinity when large, a zero when tiny.
        const qsizetype e = latin.indexOf('e') >= 0 ? latin.indexOf('e') : latin.indexOf('E');
        const bool tiny = e >= 0 && e + 1 < latin.size() && latin[e + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return sign * v;
}

} // namespace halvio
