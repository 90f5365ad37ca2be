#pragma once

#include <QApplication>
#include <QStringList>

namespace halvio {

// The application's entry: runs the start-up steps and the event loop.
// `args` are the command-line arguments after the program name.
int appMain(QApplication& app, const QStringList& args);

// Starts answering the last start's font questions on a thread of its own, before Qt starts.
// Needs the application's name (its cache folder is the questions' place).
void prepareFontQuestions();

} // namespace halvio
