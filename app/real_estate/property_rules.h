#pragma once

#include "app/real_estate/real_estate_property.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvio {

// The pure rules of the listing forms (wizard, edit page, settings) and of the service's
// checks before a write.
namespace property_rules {

constexpr int kMaxTitle = 200;
constexpr int kMaxDescription = 5000;
constexpr int kMaxMessage = 20000;
constexpr qint64 kMaxPhotoBytes = 20LL * 1024 * 1024;
constexpr int kMaxPhotoSide = 10000;
constexpr int kStoredPhotoSide = 2048;

// A decimal number in ASCII digits with an optional sign, point and exponent ("12.5", "-3",
// "1e3"); none for anything else, Eastern Arabic digits and numbers too large for a real
// included.
std::optional<double> parseNumber(const QString& text);

// Digits with an optional leading "+", 3 to 20 digits; none for an empty text.
bool isPhoneNumber(const QString& text);

// Why a listing may not be written, in Arabic; empty when it may.
QString listingProblem(const RealEstateProperty& listing);

// Why a message may not be sent; empty when it may (the text already trimmed).
QString messageProblem(const QString& text);

// "HH:mm" of a message time in local time.
QString messageTime(const QDateTime& createdAt);

// The WhatsApp click-to-chat address of a number (digits only), on the given base address.
QString whatsappUrl(const QString& base, const QString& number);

// The text shared from the details page and from the settings page.
QString detailsShareText(const RealEstateProperty& p);
QString settingsShareText(const RealEstateProperty& p);

// An editable number's starting text: its shortest decimal form, ".0" after a whole number.
QString decimalText(double value);

} // namespace property_rules

} // namespace halvio
