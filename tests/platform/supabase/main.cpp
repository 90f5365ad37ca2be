/*
 * Runs six Qt Test objects one after another under a single QCoreApplication and folds their
 * results into one exit code. Each object lives in its own block, so it is destroyed before the
 * next one is built.
 */
#include "auth_flow_test.h"
#include "bad_input_test.h"
#include "filter_builder_test.h"
#include "session_race_test.h"
#include "table_stream_test.h"
#include "wire_vectors_test.h"

#include <QCoreApplication>
#include <QTest>

// Usage: tst_platform_supabase [vectors.json] [Qt Test options]
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The copy in the clone, unless another file is named.
    QString vectors = qEnvironmentVariable("HALVIO_SOURCE_DIR") +
                      QStringLiteral("/tests/platform/supabase/vectors/vectors.json");
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // A first argument without a leading dash is taken out of the list, or Qt Test would read it
    // as a test function name.
    if (args.size() > 1 && !args.at(1).startsWith(u'-'))
        vectors = args.takeAt(1);

    // Or-ing keeps an earlier failure when later runs return 0.
    int status = 0;
    {
        halvio::supabase::test::WireVectorsTest test(vectors);
        status |= QTest::qExec(&test, args);
    }
    {
        halvio::supabase::test::AuthFlowTest test;
        status |= QTest::qExec(&test, args);
    }
    {
        halvio::supabase::test::FilterBuilderTest test;
        status |= QTest::qExec(&test, args);
    }
    {
        halvio::supabase::test::BadInputTest test;
        status |= QTest::qExec(&test, args);
    }
    {
        halvio::supabase::test::SessionRaceTest test;
        status |= QTest::qExec(&test, args);
    }
    {
        halvio::supabase::test::TableStreamTest test;
        status |= QTest::qExec(&test, args);
    }
    return status;
}
