/*
 * Turns text into a QR code, as rows of modules or as an SVG picture. encode() picks a level and
 * version, packs the bytes into codewords, adds Reed-Solomon remainders and interleaves the
 * blocks. The function patterns go onto a Grid next, because their flags tell the data placement
 * and the masks which modules to leave alone. Last, eight masked copies are scored and the
 * cheapest mask is applied. svg() draws the result; both come back empty when the text does not
 * fit.
 */
#include "backend/server/auth_qr_code.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace halvio::backend {

namespace {

// Versions 1..10 (index 0 unused): error-correction codewords per block and block counts.
constexpr std::array<int, 11> kEccPerBlockM{0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26};
constexpr std::array<int, 11> kBlocksM{0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5};
constexpr std::array<int, 11> kEccPerBlockL{0, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18};
constexpr std::array<int, 11> kBlocksL{0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4};
// Also the last index of the four tables above, which have to grow with it.
constexpr int kMaxVersion = 10;

// Counts the modules left for codewords once the function patterns are taken out. Version 1 gives
// 208, or 26 codewords; version 2 gives 384 - 25 = 359, or 44 codewords with 7 modules over.
int rawDataModules(int ver) {
    int result = (16 * ver + 128) * ver + 64;
    if (ver >= 2) {
        const int align = ver / 7 + 2;
        result -= (25 * align - 10) * align - 55;
        if (ver >= 7)
            result -= 36;
    }
    return result;
}

// Multiplies in GF(256) from the top bit of y down, folding each carry back with 0x11d. For 0x80
// times 2, the doubling gives 0x100, which becomes 0x1d.
quint8 gfMul(quint8 x, quint8 y) {
    int z = 0;
    for (int i = 7; i >= 0; --i) {
        z = (z << 1) ^ ((z >> 7) * 0x11d);
        z ^= ((y >> i) & 1) * x;
    }
    return quint8(z);
}

// Builds the generator polynomial by multiplying in one root after another: 1, 2, 4 and so on. The
// leading 1 is left out, so degree 2 gives {3, 2} for x^2 + 3x + 2.
std::vector<quint8> rsDivisor(int degree) {
    std::vector<quint8> result(size_t(degree), 0);
    result.back() = 1;
    quint8 root = 1;
    for (int i = 0; i < degree; ++i) {
        for (size_t j = 0; j < result.size(); ++j) {
            result[j] = gfMul(result[j], root);
            if (j + 1 < result.size())
                result[j] ^= result[j + 1];
        }
        root = gfMul(root, 0x02);
    }
    return result;
}

// Long division in a shift register; the remainder has as many bytes as the divisor and becomes
// the error-correction codewords.
std::vector<quint8> rsRemainder(const std::vector<quint8>& data, const std::vector<quint8>& div) {
    std::vector<quint8> result(div.size(), 0);
    for (const quint8 b : data) {
        const quint8 factor = b ^ result.front();
        result.erase(result.begin());
        result.push_back(0);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] ^= gfMul(div[i], factor);
    }
    return result;
}

// Square of modules, true meaning dark. A function flag is never cleared once set, which keeps
// data and masks off the patterns. Coordinates are not checked, so callers have to stay within
// 0..n-1.
class Grid {
public:
    explicit Grid(int size)
        : n(size)
        , dark(size_t(size * size), false)
        , function(size_t(size * size), false) {}
    bool at(int x, int y) const { return dark[size_t(y * n + x)]; }
    bool isFunction(int x, int y) const { return function[size_t(y * n + x)]; }
    void set(int x, int y, bool v) { dark[size_t(y * n + x)] = v; }
    void setFunction(int x, int y, bool v) {
        set(x, y, v);
        function[size_t(y * n + x)] = true;
    }
    int n;
    std::vector<bool> dark;
    std::vector<bool> function;
};

void drawFormat(Grid& g, int eclBits, int mask) {
    const int data = eclBits << 3 | mask;
    int rem = data;
    // Ten division steps by 0x537 leave the 10 check bits. For level M and mask 0 both data and
    // remainder are 0, and the xor below still yields 0x5412, so the strip is not all light.
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    const auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        g.setFunction(8, i, bit(i));
    g.setFunction(8, 7, bit(6));
    g.setFunction(8, 8, bit(7));
    g.setFunction(7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        g.setFunction(14 - i, 8, bit(i));
    for (int i = 0; i < 8; ++i)
        g.setFunction(g.n - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        g.setFunction(8, g.n - 15 + i, bit(i));
    g.setFunction(8, g.n - 8, true);
}

void drawFunctionPatterns(Grid& g, int ver) {
    const int n = g.n;
    // Timing lines go first because the finders drawn next overwrite their ends.
    for (int i = 0; i < n; ++i) {
        g.setFunction(6, i, i % 2 == 0);
        g.setFunction(i, 6, i % 2 == 0);
    }
    const auto finder = [&](int cx, int cy) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                // Distance from the centre in rings: 0, 1 and 3 are dark, 2 and 4 light. Ring 4
                // partly falls outside the grid, hence the bounds test.
                const int d = std::max(std::abs(dx), std::abs(dy));
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && x < n && y >= 0 && y < n)
                    g.setFunction(x, y, d != 2 && d != 4);
            }
    };
    finder(3, 3);
    finder(n - 4, 3);
    finder(3, n - 4);
    if (ver >= 2) {
        const int count = ver / 7 + 2;
        // For version 7, count is 3, n is 45 and step is 35 / 4 * 2 = 16. Positions 38 and 22 are
        // each put in right after the 6, giving 6, 22, 38.
        const int step = (ver * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
        std::vector<int> pos{6};
        for (int p = n - 7; int(pos.size()) < count; p -= step)
            pos.insert(pos.begin() + 1, p);
        for (size_t i = 0; i < pos.size(); ++i)
            for (size_t j = 0; j < pos.size(); ++j) {
                // At these three crossings a finder already stands.
                const bool corner = (i == 0 && j == 0) || (i == 0 && j == pos.size() - 1) ||
                                    (i == pos.size() - 1 && j == 0);
                if (corner)
                    continue;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        g.setFunction(pos[i] + dx, pos[j] + dy,
                                      std::max(std::abs(dx), std::abs(dy)) != 1);
            }
    }
    drawFormat(g, 0, 0); // reserves the area; redrawn with the chosen mask
    // From version 7 the symbol also states its version: 6 bits and 12 check bits, written twice
    // as mirrored blocks.
    if (ver >= 7) {
        int rem = ver;
        for (int i = 0; i < 12; ++i)
            rem = (rem << 1) ^ ((rem >> 11) * 0x1f25);
        const long bits = long(ver) << 12 | rem;
        for (int i = 0; i < 18; ++i) {
            const bool b = ((bits >> i) & 1) != 0;
            const int a = n - 11 + i % 3, c = i / 3;
            g.setFunction(a, c, b);
            g.setFunction(c, a, b);
        }
    }
}

// True means the module is flipped. The numbers match the mask field written by drawFormat(), so
// their order is fixed; 7 falls to the default.
bool maskAt(int mask, int x, int y) {
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

void applyMask(Grid& g, int mask) {
    for (int y = 0; y < g.n; ++y)
        for (int x = 0; x < g.n; ++x)
            if (!g.isFunction(x, y) && maskAt(mask, x, y))
                g.set(x, y, !g.at(x, y));
}

// Runs of five or more, 2x2 blocks and the dark/light balance (every mask gives a valid code;
// the penalty only picks the easiest one to scan).
long penalty(const Grid& g) {
    long score = 0;
    const int n = g.n;
    // Rows first, then columns. A run of 7 costs 3 at the fifth module and 1 for each further one,
    // 5 in all.
    for (int pass = 0; pass < 2; ++pass)
        for (int a = 0; a < n; ++a) {
            int run = 0;
            bool colour = false;
            for (int b = 0; b < n; ++b) {
                const bool v = pass == 0 ? g.at(b, a) : g.at(a, b);
                if (b > 0 && v == colour) {
                    ++run;
                    if (run == 5)
                        score += 3;
                    else if (run > 5)
                        ++score;
                } else {
                    colour = v;
                    run = 1;
                }
            }
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const bool c = g.at(x, y);
            if (c == g.at(x + 1, y) && c == g.at(x, y + 1) && c == g.at(x + 1, y + 1))
                score += 3;
        }
    long darkCount = 0;
    for (const bool v : g.dark)
        darkCount += v ? 1 : 0;
    const long total = long(n) * n;
    // Ten points for each further 5% away from an even split: at 55% dark k is 0, at 60% it is 1.
    // An exact half gives -1, which max() lifts to 0.
    const long k = (std::abs(darkCount * 20 - total * 10) + total - 1) / total - 1;
    return score + std::max(0L, k) * 10;
}

} // namespace

// Takes the smallest version that fits at level M before trying L. The limits at version 10 are
// 213 bytes for M and 271 for L; longer text gives an empty result.
QVector<QVector<bool>> AuthQrCode::encode(const QByteArray& text) {
    // Prefer M; fall back to L for longer text.
    for (int level = 0; level < 2; ++level) {
        const auto& eccPer = level == 0 ? kEccPerBlockM : kEccPerBlockL;
        const auto& blocks = level == 0 ? kBlocksM : kBlocksL;
        const int eclBits = level == 0 ? 0 : 1;
        for (int ver = 1; ver <= kMaxVersion; ++ver) {
            const int rawCodewords = rawDataModules(ver) / 8;
            const int dataCodewords = rawCodewords - eccPer[size_t(ver)] * blocks[size_t(ver)];
            // The length field grows at version 10. Version 1 at M has 16 data codewords, 128
            // bits, so 14 bytes fit with 12 + 112 = 124 and 15 do not.
            const int countBits = ver <= 9 ? 8 : 16;
            const int neededBits = 4 + countBits + int(text.size()) * 8;
            if (neededBits > dataCodewords * 8)
                continue;

            std::vector<bool> bits;
            const auto append = [&bits](quint32 value, int len) {
                for (int i = len - 1; i >= 0; --i)
                    bits.push_back(((value >> i) & 1) != 0);
            };
            append(0x4, 4);
            append(quint32(text.size()), countBits);
            for (const char c : text)
                append(quint8(c), 8);
            // Mode and length take 12 or 20 bits, so these four zeros end on a byte boundary and
            // the next append adds nothing.
            append(0, std::min(4, dataCodewords * 8 - int(bits.size())));
            append(0, (8 - int(bits.size()) % 8) % 8);
            std::vector<quint8> data;
            for (size_t i = 0; i < bits.size(); i += 8) {
                quint8 b = 0;
                for (size_t j = 0; j < 8; ++j)
                    b = quint8(b << 1 | (bits[i + j] ? 1 : 0));
                data.push_back(b);
            }
            for (quint8 pad = 0xec; int(data.size()) < dataCodewords; pad ^= 0xec ^ 0x11)
                data.push_back(pad);

            // Split into blocks, add error correction, interleave.
            const int numBlocks = blocks[size_t(ver)];
            const int eccLen = eccPer[size_t(ver)];
            // Blocks may differ by one data byte, short ones first. Version 8 at M has 242
            // codewords in 4 blocks: 2 with 38 data bytes and 2 with 39.
            const int numShort = numBlocks - rawCodewords % numBlocks;
            const int shortLen = rawCodewords / numBlocks;
            const auto div = rsDivisor(eccLen);
            std::vector<std::vector<quint8>> parts;
            for (int i = 0, k = 0; i < numBlocks; ++i) {
                const int len = shortLen - eccLen + (i < numShort ? 0 : 1);
                std::vector<quint8> dat(data.begin() + k, data.begin() + k + len);
                k += len;
                const auto ecc = rsRemainder(dat, div);
                // A filler that gives all blocks the same length. It is added after the error
                // correction was computed, and the interleaving below skips it.
                if (i < numShort)
                    dat.push_back(0);
                dat.insert(dat.end(), ecc.begin(), ecc.end());
                parts.push_back(dat);
            }
            std::vector<quint8> codewords;
            for (size_t i = 0; i < parts[0].size(); ++i)
                for (size_t j = 0; j < parts.size(); ++j)
                    if (int(i) != shortLen - eccLen || int(j) >= numShort)
                        codewords.push_back(parts[j][i]);

            Grid g(ver * 4 + 17);
            drawFunctionPatterns(g, ver);
            size_t i = 0;
            // Walks strips two columns wide from the right, alternately up and down. Column 6 is
            // the vertical timing line, so the strips shift left by one there.
            for (int right = g.n - 1; right >= 1; right -= 2) {
                if (right == 6)
                    right = 5;
                for (int vert = 0; vert < g.n; ++vert)
                    for (int j = 0; j < 2; ++j) {
                        const int x = right - j;
                        const bool upward = ((right + 1) & 2) == 0;
                        const int y = upward ? g.n - 1 - vert : vert;
                        // Modules left after the last bit, 7 in version 2, stay light until
                        // masked.
                        if (!g.isFunction(x, y) && i < codewords.size() * 8) {
                            g.set(x, y, ((codewords[i >> 3] >> (7 - (i & 7))) & 1) != 0);
                            ++i;
                        }
                    }
            }
            int best = 0;
            long bestScore = -1;
            for (int mask = 0; mask < 8; ++mask) {
                // Each mask works on its own copy, and the real format bits go in before scoring
                // because they count in the penalty.
                Grid trial = g;
                applyMask(trial, mask);
                drawFormat(trial, eclBits, mask);
                const long s = penalty(trial);
                if (bestScore < 0 || s < bestScore) {
                    bestScore = s;
                    best = mask;
                }
            }
            applyMask(g, best);
            drawFormat(g, eclBits, best);
            QVector<QVector<bool>> rows(g.n, QVector<bool>(g.n));
            for (int y = 0; y < g.n; ++y)
                for (int x = 0; x < g.n; ++x)
                    rows[y][x] = g.at(x, y);
            return rows;
        }
    }
    return {};
}

QString AuthQrCode::svg(const QString& text) {
    const auto rows = encode(text.toUtf8());
    if (rows.isEmpty())
        return {};
    const int n = int(rows.size());
    // Four light modules on each side: version 1 gives 21 + 8 = 29 units, drawn 116 wide.
    const int side = n + 8;
    QString path;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (rows[y][x])
                path += QStringLiteral("M%1,%2h1v1h-1z").arg(x + 4).arg(y + 4);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\" "
                          "width=\"%2\" height=\"%2\" shape-rendering=\"crispEdges\">"
                          "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>"
                          "<path d=\"%3\" fill=\"#000000\"/></svg>")
        .arg(side)
        .arg(side * 4)
        .arg(path);
}

} // namespace halvio::backend
