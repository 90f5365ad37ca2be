#pragma once

#include <QString>

// The halvio-backend that the CTest fixture starts for the whole run. The fixture writes
// `backend.json` (url, anon_key, service_key) into $HALVIO_TEST_BACKEND_DIR.
namespace halvio::test {

struct TestBackend {
    QString url;        // e.g. http://127.0.0.1:54399
    QString anonKey;    // the public client key
    QString serviceKey; // service-role key, for admin calls made by tests only
    // The run's live media server: its folder (TV test streams go under tv/) and http address.
    QString liveDir;
    QString liveHttp;
    bool valid() const { return !url.isEmpty() && !anonKey.isEmpty(); }
};

// Reads the fixture's file; an invalid result when no backend runs for this test.
TestBackend testBackend();

// For tests that start a halvio-backend of their own: the program and the clone's migrations
// folder, named by the test's CTest entry (HALVIO_BACKEND_EXE, HALVIO_SOURCE_DIR). Paths compiled
// in would make each clone compile the test again.
QString backendProgram();
QString backendSchemaDir();

} // namespace halvio::test
