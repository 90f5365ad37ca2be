#pragma once

#include <QString>

namespace halvio {

// One person of a space's lists (followers, role holders).
struct SpacePerson {
    QString id;
    QString name;
    QString username;
    QString avatarUrl;
    QString bio;
    QString role;      // role holders only
    QString roleLabel; // role holders only
};

} // namespace halvio
