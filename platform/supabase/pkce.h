#pragma once

#include <QString>

namespace halvio::supabase {

// The proof key of a PKCE flow: a random verifier kept on this machine and the challenge
// sent with the request that starts the flow.
class Pkce {
public:
    // 56 random 32-bit values, each written as its last two hex digits: 112 characters.
    static QString generateVerifier();
    // base64url(SHA-256(verifier)) without padding; sent with method "s256".
    static QString challenge(const QString& verifier);
};

} // namespace halvio::supabase
