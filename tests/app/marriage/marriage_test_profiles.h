#pragma once

// The profiles the marriage tests create, each with names and cities of its own.
#include "app/marriage/marriage_profile.h"

#include <QUuid>

namespace halvio::test {

inline QString freshText(const QString& stem) {
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// A profile that passes the editor's rules: its description is long enough.
inline MarriageProfile profileDraft(Gender gender, const QString& name, const QString& city) {
    MarriageProfile p;
    p.name = name;
    p.gender = gender;
    p.age = 31;
    p.city = city;
    p.country = QStringLiteral("السعودية");
    p.profession = QStringLiteral("طبيبة أسنان");
    p.description =
        QStringLiteral("أحب القراءة والسفر، وأبحث عن شريك حياة يقدّر العائلة والعلم والاحترام.");
    p.desired_partner_specs = QStringLiteral("صادق، ملتزم، يحب الأطفال");
    p.contact_methods = {{QStringLiteral("email"), QStringLiteral("me@example.com")}};
    p.created_at = QDateTime::currentDateTimeUtc();
    return p;
}

} // namespace halvio::test
