#pragma once

#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QStandardPaths>

// What the profile suites set up alike: test paths and stores, the light theme, and the
// process's backend client on the fixture's backend.
namespace halvio::test {

// True when the fixture's backend is there and the process's client was built on it.
inline bool startProfilesSession(const BackendHarness& harness) {
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(QStringLiteral("default")));
    if (!harness.valid())
        return false;
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    return await(SupabaseService::initializeClient(settings)).ok();
}

} // namespace halvio::test
