// The post settings page: its defaults, the choice of a space or community that must be picked
// and not only shown, the two switches that exclude each other, and a target fixed by the page
// that opened the composer.
#include "app/publishing/post_settings_screen.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::PostPublishOptions;
using halvio::PostSettingsScreen;
using halvio::test::waitFor;

namespace {

// Builds page services that answer from fixed lists. The lambdas capture their list by value
// because the page calls them after this function has returned and its parameters are gone.
PostSettingsScreen::Services lists(PostSettingsScreen::Targets spaces,
                                   PostSettingsScreen::Targets communities) {
    PostSettingsScreen::Services s;
    s.getUserSpaces = [spaces]() -> QCoro::Task<PostSettingsScreen::Targets> { co_return spaces; };
    s.getUserCommunities = [communities]() -> QCoro::Task<PostSettingsScreen::Targets> {
        co_return communities;
    };
    return s;
}

} // namespace

// Qt Test runs each private slot as its own test function. Each one builds its own pages, so no
// choice carries over between them.
class PostSettingsScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void untouchedGivesTheDefaults() {
        PostSettingsScreen page(u"followers"_s, u"everyone"_s, {}, {},
                                lists({{u"s1"_s, u"مساحتي"_s}}, {}));
        // The lists arrive through coroutine tasks, so the event loop has to run before the page
        // is checked.
        QVERIFY(waitFor([&] { return page.listsLoaded(); }));
        // One space is on offer here, yet both target ids must stay empty while nothing has been
        // switched on.
        QCOMPARE(page.result(), (PostPublishOptions{u"followers"_s, u"everyone"_s, {}, {}, false}));
        page.aiSwitch()->setChecked(true);
        // QComboBox emits activated for user picks, not for setCurrentIndex, so the test emits it
        // by hand. Picking the value already set must keep both it and the AI flag.
        Q_EMIT page.visibilityBox()->activated(page.visibilityBox()->findData(u"followers"_s));
        const auto options = page.result();
        QVERIFY(options && options->isAiContent);
        QCOMPARE(options->visibility, u"followers"_s);
    }

    void aShownSpaceIsNotAChoice() {
        PostSettingsScreen page(
            u"everyone"_s, u"everyone"_s, {}, {},
            lists({{u"s1"_s, u"الأولى"_s}, {u"s2"_s, u"الثانية"_s}}, {{u"c1"_s, u"مجتمع"_s}}));
        QVERIFY(waitFor([&] { return page.listsLoaded(); }));
        page._togglePublishToSpace(true);
        QVERIFY(page.spaceBox()->isVisibleTo(&page));
        QString notice;
        // The box is visible by now, but no entry has been activated, so the result is empty and
        // the reason goes into notice.
        QVERIFY(!page.result(&notice));
        QCOMPARE(notice, u"اختر المساحة أولاً"_s);
        // The signal alone counts as the pick: index 0 maps to s1.
        Q_EMIT page.spaceBox()->activated(0);
        QCOMPARE(page.result()->spaceId.value_or(QString()), u"s1"_s);
        // The community switch clears the space; only the community goes once picked.
        page._togglePublishToCommunity(true);
        QVERIFY(!page.spaceSwitch()->isChecked());
        // The earlier pick of s1 doesn't stand in for a community; that needs its own activation.
        QVERIFY(!page.result(&notice));
        QCOMPARE(notice, u"اختر المجتمع أولاً"_s);
        Q_EMIT page.communityBox()->activated(0);
        const auto options = page.result();
        QVERIFY(!options->spaceId);
        QCOMPARE(options->communityId.value_or(QString()), u"c1"_s);
        // Without spaces the switch on blocks the publish until it is off again.
        PostSettingsScreen empty(u"everyone"_s, u"everyone"_s, {}, {}, lists({}, {}));
        QVERIFY(waitFor([&] { return empty.listsLoaded(); }));
        empty._togglePublishToSpace(true);
        QVERIFY(!empty.result());
        empty._togglePublishToSpace(false);
        QVERIFY(empty.result());
    }

    void aFixedTargetStays() {
        // The fixed id is not in the loaded list, which holds only s1, so it must come through
        // without a match there.
        PostSettingsScreen page(u"everyone"_s, u"everyone"_s, u"fixed"_s, {},
                                lists({{u"s1"_s, u"الأولى"_s}}, {{u"c1"_s, u"مجتمع"_s}}));
        QVERIFY(waitFor([&] { return page.listsLoaded(); }));
        QVERIFY(page.spaceSwitch()->isChecked());
        QVERIFY(!page.spaceBox()->isVisibleTo(&page));
        page._togglePublishToSpace(false);
        QVERIFY(page.spaceSwitch()->isChecked());
        QCOMPARE(page.result()->spaceId.value_or(QString()), u"fixed"_s);
        // Unlike the picked s1 in the previous test, a fixed space survives its switch going off:
        // the result carries both fixed and c1.
        page._togglePublishToCommunity(true);
        QVERIFY(!page.spaceSwitch()->isChecked());
        Q_EMIT page.communityBox()->activated(0);
        const auto options = page.result();
        QCOMPARE(options->spaceId.value_or(QString()), u"fixed"_s);
        QCOMPARE(options->communityId.value_or(QString()), u"c1"_s);

        // There is no wait here: a fixed community must be in the result whether or not the lists
        // have loaded.
        PostSettingsScreen community(u"everyone"_s, u"everyone"_s, {}, u"mine"_s, lists({}, {}));
        community._togglePublishToCommunity(false);
        QCOMPARE(community.result()->communityId.value_or(QString()), u"mine"_s);
    }
};

HALVIO_REGISTER_TEST(PostSettingsScreenTest)
#include "post_settings_screen_test.moc"
