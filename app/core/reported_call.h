#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <functional>

class QObject;

namespace halvio {

// A screen's call that logs and shows its failure, written once: `step` runs on behalf of
// `owner`; when it fails and the owner is still there, the failure goes to the log as "`what`
// error: …" and `report` gets it. A cancelled step, or one whose owner went (its requests were
// dropped with it), ends quietly. The step checks its own guard after each of its awaits.
using ReportedStep = std::function<QCoro::Task<>()>;
using FailureReport = std::function<void(const std::exception&)>;

QCoro::Task<> runReported(QObject* owner, const QLoggingCategory& (*category)(), QString what,
                          ReportedStep step, FailureReport report);

} // namespace halvio
