// Pure parts of the auth and functions services: TOTP, PKCE, QR codes, redirect rules, room
// tokens and the tokens a thread has checked.
#include "backend/server/auth_password.h"
#include "backend/server/auth_qr_code.h"
#include "backend/server/auth_redirect_policy.h"
#include "backend/server/auth_secrets.h"
#include "backend/server/auth_totp.h"
#include "backend/server/functions_room_token.h"
#include "backend/server/jwt.h"
#include "backend/server/verified_tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

using namespace halvio::backend;

// Runs as a Qt Test program without a GUI: each slot is a case, and a slot ending in _data fills
// the table that the slot of the same name then runs through row by row. Most cases compare a
// helper's answer with a fixed value, and those that depend on time pass in their own clock value,
// so the real time does not matter. Two cases touch state that outlives a single call: the
// password hash cost, which a scope guard puts back, and the tokens kept as checked, where the
// order of the calls is part of the test.
class AuthUnitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void totpMatchesRfcVectors_data();
    void totpMatchesRfcVectors();
    void totpAcceptsOnlyNeighbourSteps();
    void base32RoundTripsAndRejectsJunk();
    void otpauthUriEncodesParts();
    void pkceChecks_data();
    void pkceChecks();
    void codesAndTokensLookRandom();
    void passwordHashVerifies();
    void passwordHashCostOnlyLowered_data();
    void passwordHashCostOnlyLowered();
    void qrCodeHasValidStructure_data();
    void qrCodeHasValidStructure();
    void redirectPolicy_data();
    void redirectPolicy();
    void roomTokenCarriesGrant();
    void keptTokensStillExpireAndNeedTheirSecret();
};

// RFC 6238 appendix B (SHA-1 key "12345678901234567890"), last six digits.
void AuthUnitsTest::totpMatchesRfcVectors_data() {
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    // 59 / 30 is 1, so this is the last second of step 1.
    QTest::newRow("59") << qint64(59) << u"287082"_qs;
    // 1111111109 falls in step 37037036 and 1111111111 in step 37037037, so these two rows sit on
    // either side of a step boundary. The code is text because a number would lose the leading
    // zero.
    QTest::newRow("1111111109") << qint64(1111111109) << u"081804"_qs;
    QTest::newRow("1111111111") << qint64(1111111111) << u"050471"_qs;
    QTest::newRow("1234567890") << qint64(1234567890) << u"005924"_qs;
    QTest::newRow("2000000000") << qint64(2000000000) << u"279037"_qs;
    // This time does not fit in 32 bits, so the row catches a time narrowed on its way to the
    // step, which is 666666666.
    QTest::newRow("20000000000") << qint64(20000000000) << u"353130"_qs;
}

void AuthUnitsTest::totpMatchesRfcVectors() {
    QFETCH(qint64, time);
    QFETCH(QString, code);
    const QString secret = AuthTotp::base32Encode(QByteArrayLiteral("12345678901234567890"));
    // 20 bytes are 160 bits, exactly 32 characters of 5 bits each, so there is no padding to
    // consider.
    QCOMPARE(secret, u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"_qs);
    // code() takes a step number, while match() below takes seconds and divides them itself.
    QCOMPARE(AuthTotp::code(secret, time / AuthTotp::stepSeconds), code);
    // match() answers with the step the code belongs to, not just yes or no. The plain 30 also
    // pins stepSeconds: changing that constant breaks this line.
    QCOMPARE(AuthTotp::match(secret, code, time), std::optional<qint64>(time / 30));
}

void AuthUnitsTest::totpAcceptsOnlyNeighbourSteps() {
    const QString secret = AuthTotp::generateSecret();
    QCOMPARE(secret.size(), 32);
    // A multiple of 30, so the clock stands on the first second of step 58907520.
    const qint64 now = 1767225600;
    const qint64 step = now / 30;
    // The step returned is the one the code was made for, not the current one, so a caller can
    // tell a late code from a fresh one.
    QCOMPARE(AuthTotp::match(secret, AuthTotp::code(secret, step - 1), now), step - 1);
    QCOMPARE(AuthTotp::match(secret, AuthTotp::code(secret, step + 1), now), step + 1);
    // Two steps away is too old or too new (unless the codes happen to collide).
    const QString old = AuthTotp::code(secret, step - 2);
    if (old != AuthTotp::code(secret, step - 1) && old != AuthTotp::code(secret, step) &&
        old != AuthTotp::code(secret, step + 1))
        QVERIFY(!AuthTotp::match(secret, old, now));
    // One digit short, so it can match no six-digit code.
    QVERIFY(!AuthTotp::match(secret, u"12345"_qs, now));
    // A secret that cannot be decoded has to end in no match, not in a code computed from whatever
    // part could be read.
    QVERIFY(!AuthTotp::match(u"not base32!"_qs, u"123456"_qs, now));
}

void AuthUnitsTest::base32RoundTripsAndRejectsJunk() {
    // The lengths leave different numbers of bits over after the 5-bit groups: one byte gives 2
    // characters, two give 4, three give 5 and six give 10. The last value starts with a zero
    // byte, so its length is given; otherwise the text would end there.
    for (const QByteArray& raw : {QByteArray(), QByteArray("f"), QByteArray("fo"),
                                  QByteArray("foobar"), QByteArray("\x00\xff\x10", 3)})
        QCOMPARE(AuthTotp::base32Decode(AuthTotp::base32Encode(raw)), raw);
    // 48 bits fill nine characters and three bits of a tenth, whose last two bits are zero. The
    // encoder adds no "=" signs.
    QCOMPARE(AuthTotp::base32Encode("foobar"), u"MZXW6YTBOI"_qs);
    // Secrets are often typed by hand, so lower case, spaces between groups and trailing padding
    // are all accepted.
    QCOMPARE(AuthTotp::base32Decode(u"mzxw 6ytb oi======"_qs), QByteArray("foobar"));
    QVERIFY(!AuthTotp::base32Decode(u"MZXW1"_qs)); // 1 is not in the alphabet
}

void AuthUnitsTest::otpauthUriEncodesParts() {
    // A space becomes %20 and a plus sign %2B, since a bare plus may be read back as a space. The
    // colon between issuer and account stays as it is, because it separates the two.
    QCOMPARE(AuthTotp::uri(u"My App"_qs, u"a+b@example.com"_qs, u"ABC"_qs),
             u"otpauth://totp/My%20App:a%2Bb@example.com?secret=ABC&issuer=My%20App"_qs);
}

void AuthUnitsTest::pkceChecks_data() {
    QTest::addColumn<QString>("verifier");
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("ok");
    // Holds the four punctuation characters that RFC 7636 allows in a verifier, so a check that
    // takes only letters and digits would fail the good rows.
    const QString v = u"aaaaaaaaaaaaaaaaaaaa-._~BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"_qs;
    // The unpadded base64url form of a 32-byte SHA-256 hash, 43 characters long. It contains both
    // "-" and "_", so a plain base64 encoder would not produce it.
    const QString c = u"FTkqcH8gW1Vwh2HVtkPAQj-Ouk2nSzxnx_r8Er9MaTY"_qs;
    QTest::newRow("s256") << v << c << u"s256"_qs << true;
    QTest::newRow("S256 upper case") << v << c << u"S256"_qs << true;
    // Only the last character changes, so length and alphabet stay valid and the hash comparison
    // alone must refuse it.
    QTest::newRow("wrong verifier") << (v.chopped(1) + u"C"_qs) << c << u"s256"_qs << false;
    QTest::newRow("challenge with padding") << v << (c + u"="_qs) << u"s256"_qs << false;
    QTest::newRow("plain") << v << v << u"plain"_qs << true;
    // With plain the two texts are compared directly, so a hashed challenge does not pass under
    // that name.
    QTest::newRow("plain differs") << v << c << u"plain"_qs << false;
    QTest::newRow("unknown method") << v << c << u"md5"_qs << false;
    // Verifier and challenge are equal here and in the next row, so only the rules on the
    // verifier's own form can refuse them.
    QTest::newRow("verifier too short") << u"abc"_qs << u"abc"_qs << u"plain"_qs << false;
    QTest::newRow("verifier bad char") << (v + u"/"_qs) << (v + u"/"_qs) << u"plain"_qs << false;
    const QString hex112 = QString(112, QLatin1Char('a'));
    // RFC 7636 allows 43 to 128 characters, and 112 lies within that range.
    QTest::newRow("client's 112 hex chars") << hex112 << hex112 << u"plain"_qs << true;
}

void AuthUnitsTest::pkceChecks() {
    QFETCH(QString, verifier);
    QFETCH(QString, challenge);
    QFETCH(QString, method);
    QFETCH(bool, ok);
    QCOMPARE(AuthSecrets::pkceMatches(verifier, challenge, method), ok);
}

void AuthUnitsTest::codesAndTokensLookRandom() {
    QSet<QString> codes, tokens;
    for (int i = 0; i < 200; ++i) {
        const QString code = AuthSecrets::sixDigitCode();
        // A small number must keep its leading zeros: 42 has to come out as 000042.
        QCOMPARE(code.size(), 6);
        for (const QChar c : code)
            QVERIFY(c.isDigit());
        codes.insert(code);
        tokens.insert(AuthSecrets::randomToken());
    }
    // 200 draws from a million codes make about 0.02 equal pairs on average, so a few repeats are
    // tolerated here. Tokens are long enough that none may repeat.
    QVERIFY(codes.size() > 190);
    QCOMPARE(tokens.size(), 200);
    QCOMPARE(AuthSecrets::sha256Hex(u"abc"_qs),
             u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
}

void AuthUnitsTest::passwordHashVerifies() {
    const QByteArray h = AuthPassword::hash(u"كلمة سر طويلة"_qs);
    // The text begins with the algorithm's name and also carries salt and cost, which is why
    // verify() needs nothing but this text and the password.
    QVERIFY(h.startsWith("$argon2id$"));
    QVERIFY(AuthPassword::verify(h, u"كلمة سر طويلة"_qs));
    // Differs only in the last letter, heh in place of teh marbuta. The two look alike, but they
    // must count as different passwords.
    QVERIFY(!AuthPassword::verify(h, u"كلمة سر طويله"_qs));
    QVERIFY(!AuthPassword::verify({}, u""_qs));
    QVERIFY(AuthPassword::hash(u"same"_qs) != AuthPassword::hash(u"same"_qs)); // salted
}

void AuthUnitsTest::passwordHashCostOnlyLowered_data() {
    QTest::addColumn<qulonglong>("ops");
    QTest::addColumn<qulonglong>("mem");
    QTest::addColumn<bool>("accepted");
    const qulonglong ops = AuthPassword::defaultOps();
    const qulonglong mem = AuthPassword::defaultMemBytes();
    const qulonglong minOps = AuthPassword::minOps();
    const qulonglong minMem = AuthPassword::minMemBytes();
    QTest::newRow("the default") << ops << mem << true;
    QTest::newRow("the library's least") << minOps << minMem << true;
    // Each refused row changes one value and leaves the other at its default, so the refusal can
    // only come from the value that was changed.
    QTest::newRow("more passes") << ops + 1 << mem << false;
    QTest::newRow("more memory") << ops << mem * 2 << false;
    QTest::newRow("passes under the least") << minOps - 1 << mem << false;
    QTest::newRow("memory under the least") << ops << minMem - 1 << false;
}

void AuthUnitsTest::passwordHashCostOnlyLowered() {
    QFETCH(qulonglong, ops);
    QFETCH(qulonglong, mem);
    QFETCH(bool, accepted);
    const QByteArray before = AuthPassword::hash(u"before"_qs);
    // The cost applies to later hashes in the whole process, and a failed QCOMPARE returns from
    // the function at once. The guard restores the default on every way out, so one row cannot
    // affect the next.
    const auto restore = qScopeGuard([] {
        AuthPassword::lowerCost(AuthPassword::defaultOps(), AuthPassword::defaultMemBytes());
    });
    QCOMPARE(AuthPassword::lowerCost(ops, size_t(mem)), accepted);
    const QByteArray h = AuthPassword::hash(u"كلمة"_qs);
    // A hash names its own cost: what the hash is made with now, or the default when refused.
    const qulonglong madeOps = accepted ? ops : AuthPassword::defaultOps();
    const qulonglong madeMem = accepted ? mem : AuthPassword::defaultMemBytes();
    // Argon2 writes memory in KiB while lowerCost() takes bytes, so 8192 bytes appear as m=8. The
    // closing comma keeps t=2 from matching t=20.
    const QByteArray cost = QByteArray("m=") + QByteArray::number(madeMem / 1024) +
                            ",t=" + QByteArray::number(madeOps) + ',';
    QVERIFY2(h.contains(cost), h.constData());
    QVERIFY(AuthPassword::verify(h, u"كلمة"_qs));
    QVERIFY(!AuthPassword::verify(h, u"كلمه"_qs));
    // Hashes made at another cost still verify.
    QVERIFY(AuthPassword::verify(before, u"before"_qs));
}

void AuthUnitsTest::qrCodeHasValidStructure_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("size");
    // The side of a QR code is 17 + 4 * version modules: 21 for version 1, 41 for version 6 and 57
    // for version 10.
    QTest::newRow("short: version 1") << QByteArray("HELLO") << 21;
    QTest::newRow("uri: version 6")
        << QByteArray(
               "otpauth://totp/Halvio:someone@example.com?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&"
               "issuer=Halvio")
        << 41;
    // At level M version 9 holds 180 bytes and version 10 holds 213, so 200 bytes need version 10.
    QTest::newRow("long: version 10") << QByteArray(200, 'x') << 57;
}

void AuthUnitsTest::qrCodeHasValidStructure() {
    QFETCH(QByteArray, text);
    QFETCH(int, size);
    const auto m = AuthQrCode::encode(text);
    QCOMPARE(int(m.size()), size);
    const int n = size;
    // Finder patterns: dark ring, light ring, dark 3x3 centre, in three corners.
    for (const auto& [cx, cy] : {std::pair{3, 3}, std::pair{n - 4, 3}, std::pair{3, n - 4}})
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                // The larger of the two offsets numbers the square rings around the centre: 0 and
                // 1 are the dark core, 2 the light ring, 3 the dark edge. For dx = -2 and dy = 1
                // it is 2, so light. The matrix is indexed row first, then column.
                const int d = std::max(std::abs(dx), std::abs(dy));
                QCOMPARE(m[cy + dy][cx + dx], d != 2);
            }
    // Timing pattern and the always-dark module.
    for (int i = 8; i < n - 8; ++i) {
        // Row 6 and column 6 alternate, dark on even positions. The loop leaves out the eight
        // modules at each end that belong to the finder patterns and their light borders.
        QCOMPARE(m[6][i], i % 2 == 0);
        QCOMPARE(m[i][6], i % 2 == 0);
    }
    QVERIFY(m[n - 8][8]);
    // Both copies of the format information agree and form a valid BCH code word.
    int a = 0, b = 0;
    // The first copy runs around the top left finder. Bits 0 to 5 go down column 8.
    for (int i = 0; i <= 5; ++i)
        a |= int(m[i][8]) << i;
    // These three bits turn the corner and step over row 6 and column 6, which hold the timing
    // pattern.
    a |= int(m[7][8]) << 6 | int(m[8][8]) << 7 | int(m[8][7]) << 8;
    for (int i = 9; i < 15; ++i)
        a |= int(m[8][14 - i]) << i;
    // The second copy is split: bits 0 to 7 run inwards from the right edge along row 8, and bits
    // 8 to 14 go down column 8 to the bottom edge, starting just below the dark module.
    for (int i = 0; i < 8; ++i)
        b |= int(m[8][n - 1 - i]) << i;
    for (int i = 8; i < 15; ++i)
        b |= int(m[n - 15 + i][8]) << i;
    QCOMPARE(a, b);
    // The standard stores the format bits XORed with 0x5412, so the mask comes off before the word
    // can be checked.
    const int raw = a ^ 0x5412;
    int rem = raw >> 10;
    // Divides the five data bits by the generator 0x537, one shift for each of the ten check bits.
    // With data 00001, nine shifts give 512 and the tenth gives 1024 ^ 0x537 = 0x137, the check
    // bits of that word.
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    QCOMPARE(rem & 0x3ff, raw & 0x3ff);
    const int level = raw >> 13; // M = 0, L = 1
    // Level M is expected for as long as the text fits version 10 at that level, which is up to
    // 213 bytes.
    QCOMPARE(level, text.size() > 213 ? 1 : 0);

    const QString svg = AuthQrCode::svg(QString::fromLatin1(text));
    QVERIFY(svg.startsWith(u"<svg xmlns=\"http://www.w3.org/2000/svg\""_qs));
    QVERIFY(svg.endsWith(u"</svg>"_qs));
}

void AuthUnitsTest::redirectPolicy_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    // Neither the app's own scheme nor the loopback addresses are in the policy's list below, so
    // these rows show that they are allowed without an entry.
    QTest::newRow("app scheme") << u"halvio://auth-callback"_qs << true;
    QTest::newRow("localhost") << u"http://localhost:3000/cb"_qs << true;
    QTest::newRow("loopback https") << u"https://127.0.0.1/reset"_qs << true;
    QTest::newRow("listed exact") << u"https://halvio.example/reset"_qs << true;
    QTest::newRow("listed prefix") << u"https://app.halvio.example/a/b"_qs << true;
    QTest::newRow("other site") << u"https://evil.example/reset"_qs << false;
    QTest::newRow("lookalike host") << u"http://localhost.evil.example/"_qs << false;
    // Everything before the "@" is user info; the host is evil.example. A check on how the text
    // begins would be fooled.
    QTest::newRow("user info trick") << u"http://localhost@evil.example/"_qs << false;
    // An entry without a star matches that one address and nothing beneath it.
    QTest::newRow("exact only") << u"https://halvio.example/reset/x"_qs << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_qs << false;
    QTest::newRow("relative") << u"/reset"_qs << false;
    QTest::newRow("host-end wildcard, any path")
        << u"https://login.halvio.example/a?b=1"_qs << true;
    // A star straight after the host stands for a path or query only. Compared as a bare text
    // prefix, the entry would also accept this longer host and the port in the next row.
    QTest::newRow("host-end wildcard, longer host")
        << u"https://login.halvio.example.evil.net/"_qs << false;
    QTest::newRow("host-end wildcard, other port")
        << u"https://login.halvio.example:8443/"_qs << false;
    QTest::newRow("host-end wildcard, other scheme") << u"http://login.halvio.example/"_qs << false;
    QTest::newRow("path wildcard, other host")
        << u"https://app.halvio.example.evil.net/a"_qs << false;
    // The list has an entry with a star inside the host that would cover this address as a plain
    // pattern; such an entry must admit nothing.
    QTest::newRow("host wildcards refused") << u"https://x.any.halvio.example/"_qs << false;
}

void AuthUnitsTest::redirectPolicy() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    const AuthRedirectPolicy policy(
        {u"https://halvio.example/reset"_qs, u"https://app.halvio.example/*"_qs,
         u"https://login.halvio.example*"_qs, u"https://*.any.halvio.example/*"_qs});
    QCOMPARE(policy.allowed(url), allowed);
}

void AuthUnitsTest::roomTokenCarriesGrant() {
    const QByteArray token = FunctionsRoomToken::create(
        "APIkey", "secret-of-the-room-service", u"user-1"_qs, u"live_user-1"_qs, true, 1767225600);
    // Time is passed in as 100 seconds after creation, within the token's lifetime, so the result
    // does not change with the real date.
    const auto claims = Jwt("secret-of-the-room-service").verify(token, nullptr, 1767225700);
    QVERIFY(claims);
    QCOMPARE(claims->value(u"iss"_qs).toString(), u"APIkey"_qs);
    QCOMPARE(claims->value(u"sub"_qs).toString(), u"user-1"_qs);
    QCOMPARE(claims->value(u"exp"_qs).toInteger(),
             1767225600 + FunctionsRoomToken::lifetimeSeconds);
    // The grant sits in a nested object named "video", with the room apart from the user in "sub".
    const QJsonObject video = claims->value(u"video"_qs).toObject();
    QCOMPARE(video.value(u"room"_qs).toString(), u"live_user-1"_qs);
    QVERIFY(video.value(u"roomJoin"_qs).toBool());
    QVERIFY(video.value(u"canPublish"_qs).toBool());
    QVERIFY(!Jwt("another secret").verify(token, nullptr, 1767225700));
}

void AuthUnitsTest::keptTokensStillExpireAndNeedTheirSecret() {
    const qint64 t = 1767225600;
    const Jwt jwt("a secret of thirty-two bytes or more, for tests");
    const QJsonObject claims{{u"sub"_qs, u"user-1"_qs},
                             {u"role"_qs, u"authenticated"_qs},
                             {u"nbf"_qs, double(t)},
                             {u"exp"_qs, double(t + 100)}};
    const QByteArray token = jwt.sign(claims);
    Jwt::Error error = Jwt::Error::None;
    // All checks through this lambda share one error variable, so each QCOMPARE on it must
    // directly follow the call it is about.
    auto check = [&](const Jwt& with, const QByteArray& which, qint64 now) {
        return VerifiedTokens::verify(with, which, &error, now);
    };

    const auto first = check(jwt, token, t);
    QVERIFY(first);
    QCOMPARE(first->claims, claims);
    // QJsonObject keeps its keys sorted, so the compact text is the same each time and can be
    // compared byte for byte.
    QCOMPARE(first->json, QJsonDocument(claims).toJson(QJsonDocument::Compact));
    QVERIFY(check(jwt, token, t + 99)); // kept: only its times are looked at
    QVERIFY(!VerifiedTokens::verify(jwt, token, nullptr, t + 100)); // no error asked for
    // The end is exclusive: with exp at t + 100 the token passes at t + 99 and is refused at t +
    // 100.
    QVERIFY(!check(jwt, token, t + 100));
    QCOMPARE(error, Jwt::Error::Expired);
    QVERIFY(!check(jwt, token, t - 1));
    QCOMPARE(error, Jwt::Error::NotYetValid);
    // Being refused for its time does not spoil the token: within its window it passes again.
    QVERIFY(check(jwt, token, t + 1));

    // Kept for one secret, the token is still checked against another.
    QVERIFY(!check(Jwt("another secret, just as long as the first one"), token, t + 1));
    QCOMPARE(error, Jwt::Error::Signature);
    QVERIFY(check(jwt, token, t + 1));
    // Success must also clear the Signature error left by the call before.
    QCOMPARE(error, Jwt::Error::None);

    QByteArray forged = token;
    // The second last character is changed because the last one may carry unused bits, so altering
    // it could decode to the same signature. An 'A' becomes 'B' and anything else 'A', so the text
    // really differs.
    forged[forged.size() - 2] = forged.at(forged.size() - 2) == 'A' ? 'B' : 'A';
    QVERIFY(!check(jwt, forged, t + 1));
    QCOMPARE(error, Jwt::Error::Signature);
}

// A core application is enough here, so the program runs without a display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(AuthUnitsTest)
#include "auth_units_test.moc"
