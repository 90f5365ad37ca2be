/*
 * Builds the exception that carries a failure's kind, user text and detail, and holds the shared
 * wording for missing devices and tools.
 */
#include "platform/media/media_error.h"

using namespace Qt::StringLiterals;

namespace halvio::media {

// The base class gets the message in UTF-8 for what(); the detail is not part of it.
MediaError::MediaError(Kind kind, const QString& message, const QString& detail)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message)
    , m_detail(detail) {}

QString MediaError::noCameraMessage() {
    return u"لا توجد كاميرا متصلة بهذا الجهاز"_s;
}

QString MediaError::noMicrophoneMessage() {
    return u"لا يوجد ميكروفون متصل بهذا الجهاز"_s;
}

QString MediaError::noAudioOutputMessage() {
    return u"لا يوجد جهاز لتشغيل الصوت على هذا الجهاز"_s;
}

QString MediaError::toolMissingMessage() {
    return u"أدوات معالجة الوسائط غير مثبتة على هذا الجهاز"_s;
}

} // namespace halvio::media
