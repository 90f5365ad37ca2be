#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvio {

namespace media {
class AudioRecorder;
}

// The voice tool of the composers: the recorder runs into a new temporary file while the
// recording dialog counts, and stops however the dialog ends. What the clip then becomes (a
// post at once, or an attachment) is the composer's.
struct VoiceRecordingStep {
    // The dialog's wording and longest clip; empty and 0: the dialog's own.
    struct Dialog {
        QString title;
        QString hint;
        int limitSeconds = 0;
    };
    // A clip the user stopped: the file the recorder was asked to write and the one it said it
    // wrote (empty when it did not say).
    struct Clip {
        QString asked;
        QString written;
        int seconds = 0;

        QString file() const { return written.isEmpty() ? asked : written; }
    };
    // How a recording ended: `ran` when the recorder ran and `context` is still there; `clip`
    // when the user stopped it. A cancelled recording's file is removed, and so is any file once
    // `context` went; a missing microphone and a failed start are told over `context`.
    struct Outcome {
        bool ran = false;
        std::optional<Clip> clip;
    };

    // `started` runs once the recorder runs, before the dialog shows.
    static QCoro::Task<Outcome> record(QWidget* context, media::AudioRecorder* recorder,
                                       Dialog dialog, std::function<void()> started);
};

} // namespace halvio
