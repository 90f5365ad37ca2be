#pragma once

#include <QString>
#include <stdexcept>

namespace halvio::media {

// A media facility's failure, with the Arabic text shown to the user. `kind` tells callers apart
// without reading the text.
class MediaError : public std::runtime_error {
public:
    enum class Kind {
        NoDevice,    // no camera, microphone or audio output on this machine
        ToolMissing, // the ffmpeg tools are not installed
        BadInput,    // unreadable, empty, truncated or mislabelled file
        TooLarge,    // above the size a facility accepts
        Busy,        // the facility runs one job at a time
        NotSignedIn, // an upload without a session
        Failed,      // anything else
    };

    MediaError(Kind kind, const QString& message, const QString& detail = {});

    Kind kind() const { return m_kind; }
    // The text for the user.
    const QString& message() const { return m_message; }
    // What the tool or library said (for debug lines only).
    const QString& detail() const { return m_detail; }

    static QString noCameraMessage();
    static QString noMicrophoneMessage();
    static QString noAudioOutputMessage();
    static QString toolMissingMessage();

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
};

} // namespace halvio::media
