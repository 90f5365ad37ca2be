#pragma once

#include <QApplication>
#include <QStringList>

namespace halvio {

// The application's entry: runs the start-up steps and the event loop.
// `args` are the command-line arguments after the program name.
int appMain(QApplication& app, const QStringList& args);

} // namespace halvio
