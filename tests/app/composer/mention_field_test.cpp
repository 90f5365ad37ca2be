// The mention text field against the local backend: where a mention starts, the floating list
// of the people the search finds, choosing one, the newest query winning over a slower older
// one, and queries whose quotes and wildcards are taken literally.
#include "app/composer/mention/mention_search_api.h"
#include "app/composer/mention/mention_suggestion_list.h"
#include "app/composer/mention/simple_mention_text_field.h"
#include "platform/async/one_shot.h"
#include "platform/store/secure_store.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::MentionSearchApi;
using halvio::MentionUser;
using halvio::SimpleMentionTextField;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// A window with one mention field over a document of the test's.
struct MentionWindow {
    // The document outlives the window whose field shows it.
    QTextDocument document;
    // Members are destroyed in reverse order, so the window takes the field down while the
    // document declared above it still exists.
    QWidget window;
    // Owned by the window: adding it to the layout makes the window its parent.
    SimpleMentionTextField* field;
    QStringList changes;

    // The change callback captures this, so the struct has to stay at the address where it was
    // built; its QObject members already rule out copying and moving.
    explicit MentionWindow(MentionSearchApi::Search search) {
        // QPlainTextEdit takes only a document whose layout is a QPlainTextDocumentLayout, so the
        // layout is in place before the field is given the document.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(500, 600);
        auto* layout = new QVBoxLayout(&window);
        field = new SimpleMentionTextField(
            &document, u"اكتب تعليقاً..."_s, 1, [this](const QString& t) { changes.append(t); },
            std::move(search));
        layout->addWidget(field);
        layout->addStretch(1);
        window.show();
        field->setFocus();
    }
    // Gives an empty list both when no suggestion list is open and when an open one has no users.
    // Sorting makes the result independent of the order in which the search answers.
    QStringList shownNames() const {
        QStringList names;
        if (field->suggestionList())
            for (const MentionUser& u : field->suggestionList()->users())
                names.append(u.name);
        names.sort();
        return names;
    }
};

// Yields 11 characters: "m" and ten hex digits of a fresh UUID. It holds no space that would end
// the mention and no wildcard, and it keeps a test's people apart from others in the same
// database.
QString mentionTag() {
    return u"m"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

} // namespace

class MentionFieldTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;
    // Stays empty until the shared people and their reader are all made. It is assigned last, so a
    // row whose setup failed leaves it empty and the next row starts again with a new tag.
    QString m_literalTag;
    // Declared after the harness it was made from, so it is destroyed first.
    std::unique_ptr<SignedInClient> m_literalWriter;

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them all if it fails. The test paths and
    // the in-memory store are set before any client signs in.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    // The cursor counts the UTF-16 units before it, and the expected value is the index of the "@"
    // or -1. In the row after a space, five letters and the space fill 0 to 5, so the sign is at 6
    // and the cursor at 9 is the end of the text.
    void mentionStartsOnlyAtAWordStart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("expected");
        QTest::newRow("at the start") << u"@"_s << 1 << 0;
        QTest::newRow("after a space") << u"مرحبا @سا"_s << 9 << 6;
        QTest::newRow("after a line break") << u"سطر\n@ab"_s << 7 << 4;
        QTest::newRow("inside a word (e-mail)") << u"me@example"_s << 10 << -1;
        QTest::newRow("ended by a space") << u"@sara "_s << 6 << -1;
        // The sign is at index 3, to the right of a cursor at 3, so it does not count yet.
        QTest::newRow("cursor before the sign") << u"ab @cd"_s << 3 << -1;
        QTest::newRow("cursor at 0") << u"@x"_s << 0 << -1;
        QTest::newRow("no position") << u"@x"_s << -1 << -1;
        QTest::newRow("second mention") << u"@a @bc"_s << 6 << 3;
    }
    void mentionStartsOnlyAtAWordStart() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, expected);
        QCOMPARE(SimpleMentionTextField::_findLastAtSymbol(text, cursor), expected);
    }

    // Both people share the tag, so one query finds them; only the first has a user name, which
    // lets the test tell their rows apart.
    void typedMentionListsPeopleAndChoosingOneWritesTheHandle() {
        const QString tag = mentionTag();
        const auto made = harness.createUser(
            u"mention-a"_s, QJsonObject{{u"name"_s, QString(tag + u"سارة"_s)},
                                        {u"username"_s, QString(tag + u"_sara"_s)}});
        const auto nameless =
            harness.createUser(u"mention-b"_s, QJsonObject{{u"name"_s, QString(tag + u"نور"_s)}});
        SignedInClient writer(harness, harness.createUser(u"mention-writer"_s));
        QVERIFY2(made.valid() && nameless.valid() && writer.ok(), qPrintable(writer.error()));

        MentionWindow w(MentionSearchApi::searchOf(writer.client()));
        // This text begins with a space of its own, and the cursor goes in front of it, so the
        // mention is typed before existing text.
        w.document.setPlainText(u" بعدها"_s);
        QTextCursor start(&w.document);
        start.setPosition(0);
        w.field->setTextCursor(start);
        QTest::keyClicks(w.field, u"@"_s + tag);
        QVERIFY(waitFor([&] { return w.shownNames().size() == 2; }, 15000));
        QStringList both{tag + u"سارة"_s, tag + u"نور"_s};
        both.sort();
        QCOMPARE(w.shownNames(), both);
        QVERIFY(!w.changes.isEmpty());
        QCOMPARE(w.changes.last(), w.document.toPlainText());

        // The one without a user name is written by name; the text after the cursor stays.
        const QList<MentionUser> users = w.field->suggestionList()->users();
        // The order of the answer is not fixed, so the row without a user name is looked up
        // instead of assumed.
        const int row = users.at(0).username.isEmpty() ? 0 : 1;
        w.field->suggestionList()->choose(row);
        // Two spaces stand here: one written after the chosen name, one that began the old text.
        QCOMPARE(w.document.toPlainText(), u"@"_s + tag + u"نور  بعدها"_s);
        // The tag's 11 characters, 3 letters of the name, and 2 for the "@" and the written space
        // put the cursor at 16, just before the old text.
        QCOMPARE(w.field->textCursor().position(), int(tag.size() + 3 + 2));
        QVERIFY(!w.field->suggestionList());

        // A space right after a mention closes the list again.
        w.document.setPlainText(QString());
        QTest::keyClicks(w.field, u"@"_s + tag);
        QVERIFY(waitFor([&] { return w.field->suggestionList() != nullptr; }, 15000));
        // The key event is delivered before keyClick returns, so the list has to be gone at once
        // and the checks below do not wait.
        QTest::keyClick(w.field, Qt::Key_Space);
        QVERIFY(!w.field->suggestionList());
        QVERIFY(w.field->_suggestions().isEmpty());
    }

    // The query ending in "a" fits both names and the one ending in "ab" only the second, so an
    // older answer that got through would show as two names.
    void theNewestQueryWinsOverASlowerOlderOne() {
        const QString tag = mentionTag();
        const auto first =
            harness.createUser(u"mention-old"_s, QJsonObject{{u"name"_s, QString(tag + u"a"_s)}});
        const auto second =
            harness.createUser(u"mention-new"_s, QJsonObject{{u"name"_s, QString(tag + u"ab"_s)}});
        SignedInClient writer(harness, harness.createUser(u"mention-race"_s));
        QVERIFY2(first.valid() && second.valid() && writer.ok(), qPrintable(writer.error()));

        // The real search, with the answer for the shorter query held back until the longer
        // one has been shown.
        const MentionSearchApi::Search real = MentionSearchApi::searchOf(writer.client());
        // The lambda's copy and this one share a state: resolve() here frees the coroutine waiting
        // on the copy.
        const halvio::OneShot<> release;
        const QString slowQuery = tag + u"a"_s;
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
        // closure must outlive a suspended call. The test lets the held call finish before the
        // window goes.
        MentionSearchApi::Search held = [real, release,
                                         slowQuery](QString query,
                                                    int limit) -> QCoro::Task<QList<MentionUser>> {
            const bool slow = query == slowQuery;
            QList<MentionUser> users = co_await real(query, limit);
            // The real answer is already in hand here, so only its delivery is late.
            if (slow)
                co_await release;
            co_return users;
        };
        MentionWindow w(held);
        // Argument 0 is the query and argument 1 is expected to be false for an answer that was
        // dropped.
        QSignalSpy finished(w.field, &SimpleMentionTextField::searchFinished);
        QTest::keyClicks(w.field, u"@"_s + tag + u"a"_s);
        QTest::keyClicks(w.field, u"b"_s);
        QVERIFY(waitFor([&] { return w.shownNames() == QStringList{tag + u"ab"_s}; }, 15000));
        release.resolve();
        // The older answer came last and was dropped.
        QVERIFY(waitFor(
            [&] {
                // Typing the tag can leave calls for shorter queries in the spy too, so the slow
                // one is found by its text.
                for (const QList<QVariant>& call : finished)
                    if (call.at(0).toString() == slowQuery)
                        return true;
                return false;
            },
            15000));
        // The wait above has proved that at least one such call exists, so this loop does compare
        // something.
        for (const QList<QVariant>& call : finished)
            if (call.at(0).toString() == slowQuery)
                QCOMPARE(call.at(1).toBool(), false);
        QCOMPARE(w.shownNames(), QStringList{tag + u"ab"_s});
    }

    // The suffix is typed after the shared tag, and the expected names are what follows the tag.
    // As LIKE wildcards, "x%" and "x_" would each find all three names; taken literally they find
    // one and none.
    void queryIsTakenLiterally_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << QString() << QStringList{u"x%y"_s, u"x\"q"_s, u"xy"_s};
        QTest::newRow("percent") << u"x%"_s << QStringList{u"x%y"_s};
        QTest::newRow("underscore") << u"x_"_s << QStringList();
        QTest::newRow("double quote") << u"x\""_s << QStringList{u"x\"q"_s};
        QTest::newRow("single quote") << u"x'"_s << QStringList();
        // PostgREST reads a star as a wildcard, which would find "x%y" as well. Only "xy" is
        // expected, so the star counts neither as a wildcard nor as a character to match.
        QTest::newRow("star") << u"x*y"_s << QStringList{u"xy"_s};
        // Commas and parentheses separate conditions in a PostgREST filter group. An empty answer
        // means they stayed inside the one value searched for.
        QTest::newRow("filter syntax") << u"),id.neq.0,(name.ilike.*"_s << QStringList();
        // A backslash escapes the next character in LIKE. The call must still succeed and simply
        // find nothing.
        QTest::newRow("backslash") << u"x\\"_s << QStringList();
    }
    void queryIsTakenLiterally() {
        QFETCH(QString, suffix);
        QFETCH(QStringList, expected);
        // The rows of this table share one set of names, made for the first of them.
        if (m_literalTag.isEmpty()) {
            const QString made = mentionTag();
            for (const QString& rest : {u"x%y"_s, u"x\"q"_s, u"xy"_s})
                QVERIFY(harness
                            .createUser(u"mention-lit"_s,
                                        QJsonObject{{u"name"_s, QString(made + rest)}})
                            .valid());
            m_literalWriter =
                std::make_unique<SignedInClient>(harness, harness.createUser(u"mention-lit-w"_s));
            QVERIFY2(m_literalWriter->ok(), qPrintable(m_literalWriter->error()));
            m_literalTag = made;
        }
        const QString tag = m_literalTag;
        SignedInClient& writer = *m_literalWriter;
        MentionSearchApi api(writer.client());
        HALVIO_AWAIT_OK(found, api.searchUsersForMentions(tag + suffix, 10));
        QStringList names;
        for (const MentionUser& u : *found.value)
            names.append(u.name.mid(tag.size()));
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
    }
};

HALVIO_REGISTER_TEST(MentionFieldTest)
#include "mention_field_test.moc"
