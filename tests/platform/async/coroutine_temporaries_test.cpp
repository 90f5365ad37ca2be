// GCC 12 runs the destructor of some temporaries that live across a co_await twice. This suite
// counts constructions and destructions of a value passed to, or awaited by, a coroutine in each
// shape, and pins what the compiler does: twice on GCC 12 for the faulty shapes, once on a
// compiler without the fault, once everywhere for a value named in a local first.
// scripts/checks/coroutine-temporaries refuses the faulty shapes in the sources and leaves only
// this file out, which keeps them on purpose.
#include "tests/support/await_outcome.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <coroutine>
#include <functional>

using namespace std::chrono_literals;

namespace {

#if defined(__clang__)
constexpr bool kKnownCompiler = true;
constexpr bool kDestroysTwice = false;
#elif defined(__GNUC__) && __GNUC__ == 12
constexpr bool kKnownCompiler = true;
constexpr bool kDestroysTwice = true;
#else
constexpr bool kKnownCompiler = false;
constexpr bool kDestroysTwice = false;
#endif

// Owns no memory, so a second run of its destructor corrupts nothing (the sanitizer build runs
// every shape too) and only the counts show it.
struct Counted {
    static inline int made = 0;
    static inline int ended = 0;
    int value = 0;

    Counted(int v = 0)
        : value(v) {
        ++made;
    }
    Counted(const Counted& other)
        : value(other.value) {
        ++made;
    }
    Counted(Counted&& other) noexcept
        : value(other.value) {
        ++made;
    }
    Counted& operator=(const Counted&) = default;
    ~Counted() { ++ended; }
};

struct Options {
    Counted counted;
    int extra = 0;
};

// Resumes its waiter on the next turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};

// A counted awaitable. A QCoro::Task in its place would be freed twice under
// `co_await (c ? taskA() : taskB())`, which crashes the suite.
struct CountedWait : Counted, NextTurn {
    using Counted::Counted;
    int await_resume() const noexcept { return value; }
};

// Each callee suspends once, as a request on its way does.
QCoro::Task<> turn() {
    co_await NextTurn{};
}

QCoro::Task<int> byReference(const Counted& counted) {
    co_await turn();
    co_return counted.value;
}

QCoro::Task<int> callLambda(std::function<int()> step) {
    co_await turn();
    co_return step();
}

QCoro::Task<int> withOptions(int base, Options options = {}) {
    co_await turn();
    co_return base + options.counted.value;
}

enum class Shape {
    ConditionalArgument,
    ConditionalAwaited,
    LambdaArgument,
    LambdaOfALocal,
    BracedArgument,
    DefaultArgument,
    ConstructorArgument,
    NamedConditional,
    NamedLambda,
    NamedOptions,
};

// The shapes, one per case; `chosen` is true at run time, so no arm is folded away.
QCoro::Task<int> runShape(Shape shape, bool chosen) {
    switch (shape) {
    case Shape::ConditionalArgument:
        co_return co_await byReference(chosen ? Counted{1} : Counted{2});
    case Shape::ConditionalAwaited:
        co_return co_await (chosen ? CountedWait{1} : CountedWait{2});
    case Shape::LambdaArgument:
        co_return co_await callLambda([counted = Counted{1}] { return counted.value; });
    case Shape::LambdaOfALocal: {
        const Counted local{1};
        co_return co_await callLambda([local] { return local.value; });
    }
    case Shape::BracedArgument:
        co_return co_await withOptions(0, {Counted{1}, 0});
    case Shape::DefaultArgument:
        co_return co_await withOptions(1);
    case Shape::ConstructorArgument:
        co_return co_await byReference(Counted{1});
    case Shape::NamedConditional: {
        const Counted value = chosen ? Counted{1} : Counted{2};
        co_return co_await byReference(value);
    }
    case Shape::NamedLambda: {
        const std::function<int()> step = [counted = Counted{1}] { return counted.value; };
        co_return co_await callLambda(step);
    }
    case Shape::NamedOptions: {
        const Options options{Counted{1}, 0};
        co_return co_await withOptions(0, options);
    }
    }
    co_return -1;
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class CoroutineTemporariesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void destructionsMatchConstructions_data() {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<bool>("faulty");
        QTest::addColumn<int>("value");
        QTest::newRow("?: in the awaited call") << Shape::ConditionalArgument << true << 1;
        QTest::newRow("?: as the awaited expression") << Shape::ConditionalAwaited << true << 1;
        QTest::newRow("lambda built in the awaited call") << Shape::LambdaArgument << true << 1;
        QTest::newRow("lambda of a local built in the call") << Shape::LambdaOfALocal << true << 1;
        QTest::newRow("braced list in the awaited call") << Shape::BracedArgument << true << 1;
        QTest::newRow("default argument of the awaited call")
            << Shape::DefaultArgument << true << 1;
        // A class's constructor call is not affected, the check refuses its braces all the same:
        // it cannot tell a class from an aggregate.
        QTest::newRow("constructor call in the awaited call")
            << Shape::ConstructorArgument << false << 1;
        QTest::newRow("?: named in a local first") << Shape::NamedConditional << false << 1;
        QTest::newRow("lambda named in a local first") << Shape::NamedLambda << false << 1;
        QTest::newRow("braced list named in a local first") << Shape::NamedOptions << false << 1;
    }

    void destructionsMatchConstructions() {
        QFETCH(Shape, shape);
        QFETCH(bool, faulty);
        QFETCH(int, value);
        if (faulty && !kKnownCompiler)
            QSKIP("what this compiler does with the faulty shapes is not measured yet");
        Counted::made = 0;
        Counted::ended = 0;
        const auto result = halvio::test::await(runShape(shape, true), 5s);
        QVERIFY2(result.ok(), qPrintable(result.describe()));
        QCOMPARE(*result.value, value);
        // Every frame has ended by now: the counts are final.
        QVERIFY(Counted::made > 0);
        const int extra = faulty && kDestroysTwice ? 1 : 0;
        QCOMPARE(Counted::ended - Counted::made, extra);
    }
};

QTEST_GUILESS_MAIN(CoroutineTemporariesTest)
#include "coroutine_temporaries_test.moc"
