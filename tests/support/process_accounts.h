#pragma once

// For suites that sign the test program's own client (SupabaseService's) in and out without a
// root of their own: the accounts calls on that client, built on first use and ended with the
// application object. Suites with a root take its `accounts()`.

#include "app/accounts/accounts_api.h"
#include "app/core/supabase_service.h"

#include <QCoreApplication>
#include <QObject>

#include <memory>

namespace halvio::test {

inline AccountsApi& processAccounts() {
    struct Holder : QObject {
        using QObject::QObject;
        std::unique_ptr<AccountsApi> api =
            std::make_unique<AccountsApi>(SupabaseService::instance());
    };
    static Holder* holder = new Holder(QCoreApplication::instance());
    return *holder->api;
}

} // namespace halvio::test
