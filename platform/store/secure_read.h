#pragma once

#include <QString>

namespace halvio {

// What a read of the protected store found: a value, nothing under the key, or no answer at
// all (a locked keyring, a refused or cancelled unlock). An error says nothing about what is
// stored, so a caller must not write back a list built from it.
struct SecureRead {
    enum class Status { Value, Absent, Error };

    Status status = Status::Absent;
    QString value; // with Value
    QString error; // with Error: why, never a secret

    bool hasValue() const { return status == Status::Value; }
    bool isAbsent() const { return status == Status::Absent; }
    bool isError() const { return status == Status::Error; }

    static SecureRead found(QString text) { return {Status::Value, std::move(text), {}}; }
    static SecureRead absent() { return {}; }
    static SecureRead failed(QString why) { return {Status::Error, {}, std::move(why)}; }
};

} // namespace halvio
