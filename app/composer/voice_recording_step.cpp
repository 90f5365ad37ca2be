/*
 * Runs one voice recording as a coroutine: the recorder starts on a time-stamped file in the
 * temporary folder, the dialog is shown and awaited, then the recorder is stopped. The dialog's
 * result decides the outcome: a valid value becomes a clip, anything else removes the file. The
 * recorder has to stop before the file is removed or handed on.
 */
#include "app/composer/voice_recording_step.h"

#include "app/composer/composer_logging.h"
#include "app/composer/composer_rules.h"
#include "app/composer/composer_snack.h"
#include "app/composer/recording_dialog.h"
#include "app/core/error_utils.h"
#include "platform/media/audio_recorder.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<VoiceRecordingStep::Outcome> VoiceRecordingStep::record(QWidget* context,
                                                                    media::AudioRecorder* recorder,
                                                                    Dialog wording,
                                                                    std::function<void()> started) {
    // The waits below can outlast `context`; this pointer turns null then, where the raw one would
    // dangle.
    QPointer<QWidget> self{context};
    if (!recorder || !recorder->hasDevice()) {
        ComposerSnack::show(context, u"لا يوجد إذن لاستخدام الميكروفون"_s, ComposerSnack::kFailure);
        co_return Outcome{};
    }
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
            .filePath(ComposerRules::voiceFileName(QDateTime::currentMSecsSinceEpoch()));
    try {
        recorder->start(path);
    } catch (const std::exception& e) {
        ComposerSnack::show(context, ErrorUtils::userFriendlyMessage(e, u"فشل تسجيل الصوت"_s),
                            ComposerSnack::kFailure);
        co_return Outcome{};
    }
    if (started)
        started();
    // The dialog closes with the seconds recorded on a stop, with nothing on a cancel.
    QPointer<RecordingDialog> holder;
    // Both callbacks hold `holder` by reference. It lives in the coroutine frame and so survives
    // the wait; while it is null, before the dialog is assigned and after it closed, they do
    // nothing.
    auto* dialog = new RecordingDialog(
        [&holder] {
            if (holder)
                closeSheet(holder, holder->seconds());
        },
        [&holder] {
            if (holder)
                closeSheet(holder);
        });
    if (!wording.title.isEmpty())
        dialog->setTexts(wording.title, wording.hint);
    if (wording.limitSeconds > 0)
        dialog->setLimit(wording.limitSeconds);
    holder = dialog;
    const PageResult shown = showDialog(context, dialog);
    const QVariant stopped = co_await shown;
    holder = nullptr;
    // However the dialog went, the recorder stops.
    QString finished;
    try {
        finished = co_await recorder->stop();
    } catch (const std::exception& e) {
        // A failed stop is only logged: `finished` stays empty and the asked path stands in for
        // it.
        qCDebug(lcComposer) << "recording not finished:" << ErrorUtils::errorText(e);
    }
    const QString file = finished.isEmpty() ? path : finished;
    // Validity is tested, not the number, so a stop at 0 seconds still yields a clip.
    if (!self || !stopped.isValid()) {
        QFile::remove(file);
        co_return Outcome{.ran = bool(self), .clip = std::nullopt};
    }
    co_return Outcome{.ran = true, .clip = Clip{path, finished, stopped.toInt()}};
}

} // namespace halvio
