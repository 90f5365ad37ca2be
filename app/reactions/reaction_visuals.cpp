/*
 * Answers how a reaction looks from one constant table indexed by the kind's integer value. Label,
 * colour and paths all go through the same row lookup, which falls back to the last row, and the
 * two path methods wrap the row's file stem in a folder and an extension. The paths come out
 * relative; a further helper turns them into Qt resource paths.
 */
#include "app/reactions/reaction_visuals.h"

#include <QList>

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Counts `none` too, whose row must stay last: both the fallback in lookOf() and the limit in
// hasLottie() rely on that.
constexpr int kReactionKindCount = 30;

struct ReactionLook {
    const char16_t* label;
    QRgb argb;
    // File stem under the icon and animation folders; several kinds borrow the like drawing.
    const char16_t* file;
};

// One row per position; `none` has no label and no animation but shows the like icon. The
// marks of "اللَّه" are written as escapes, shadda first, so that no editor reorders them.
constexpr std::array<ReactionLook, kReactionKindCount> kReactionLooks{{
    {u"إعجبني", 0xFF448AFF, u"Like"},
    {u"لم يعجبني", 0xFFF44336, u"Dislike"},
    {u"تهانينا", 0xFFFFC107, u"Like"},
    {u"دعم", 0xFF009688, u"Support"},
    {u"أحببتُه", 0xFFFF5252, u"Love"},
    {u"مضحك جدا", 0xFFFFAB40, u"funny"},
    {u"مدهش", 0xFFE040FB, u"Amazing"},
    {u"واااو", 0xFFFF4081, u"Wow"},
    {u"محال", 0xFF795548, u"Impossible"},
    {u"لا أتفق", 0xFFFF5252, u"Idisagree"},
    {u"الجو حار", 0xFFFF6E40, u"Itshot"},
    {u"الجو بارد", 0xFF40C4FF, u"Itscold"},
    {u"أنا مريض", 0xFF00BFA5, u"Imsick"},
    {u"ممل", 0xFF757575, u"Boring"},
    {u"مبروك", 0xFF00C853, u"Congrat"},
    {u"مقرف", 0xFF2E7D32, u"Disgust"},
    {u"أحسنت", 0xFF4CAF50, u"Done"},
    {u"أبكيتني", 0xFF7986CB, u"Crying"},
    {u"غاضب", 0xFFFF5722, u"Angry"},
    {u"حزين", 0xFF607D8B, u"Sad"},
    {u"مفيد", 0xFFFBC02D, u"Like"},
    {u"بارك الل\u0651\u064eه فيك", 0xFF9E9E9E, u"Godbless"},
    {u"عيد مبارك", 0xFF9E9E9E, u"Eidmubarak"},
    {u"الل\u0651\u064eه يشافيك", 0xFF9E9E9E, u"Godgrant"},
    {u"رمضان كريم", 0xFF9E9E9E, u"Ramadankareem"},
    {u"جمعة مباركة", 0xFF9E9E9E, u"Blessedfriday"},
    {u"الل\u0651\u064eه يرحمه", 0xFF9E9E9E, u"Godhave"},
    {u"رائع", 0xFF9E9E9E, u"Wonderful"},
    {u"بالتوفيق", 0xFF9E9E9E, u"Goodluck"},
    {u"", 0xFF9E9E9E, u"Like"},
}};

const ReactionLook& lookOf(ReactionType type) {
    const int position = static_cast<int>(type);
    // A value outside the table gets the look of `none` instead of reading past the array.
    if (position < 0 || position >= kReactionKindCount)
        return kReactionLooks.back();
    return kReactionLooks[static_cast<std::size_t>(position)];
}

} // namespace

QString ReactionVisuals::displayName(ReactionType type) {
    return QString::fromUtf16(lookOf(type).label);
}

QColor ReactionVisuals::color(ReactionType type) {
    // fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor ignores.
    return QColor::fromRgba(lookOf(type).argb);
}

QString ReactionVisuals::assetPath(ReactionType type) {
    return u"assets/reactions/"_s + QString::fromUtf16(lookOf(type).file) + u".svg"_s;
}

QString ReactionVisuals::lottiePath(ReactionType type) {
    // Checked first because the row of `none` has the stem "Like", which would otherwise yield the
    // like animation.
    if (!hasLottie(type))
        return {};
    return u"assets/animation icon lottiefiles/"_s + QString::fromUtf16(lookOf(type).file) +
           u".json"_s;
}

bool ReactionVisuals::hasLottie(ReactionType type) {
    const int position = static_cast<int>(type);
    // With 30 rows, positions 0 to 28 have an animation and 29, `none`, does not.
    return position >= 0 && position < kReactionKindCount - 1;
}

QString ReactionVisuals::resourcePath(const QString& assetPath) {
    if (assetPath.isEmpty())
        return {};
    return u":/"_s + assetPath;
}

} // namespace halvio
