#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace halvio {

class PresenceService;

// The pieces the tabs of the chats page build their rows and states from.
namespace chats_list_parts {

QLabel* textLabel(const QString& text, int px, bool bold, QWidget* parent);
// `count` placeholder rows, user rows or list rows, clipped to the space they are given.
QWidget* skeletons(int count, bool users, QWidget* parent);
// A centred, wrapped, secondary text: a tab's empty or error state.
QLabel* centred(const QString& text, const QString& name, QWidget* parent);
void snack(QWidget* from, const QString& text);

// Without a presence service nobody is online and no last-seen text is known.
QString presenceText(PresenceService* presence, const QString& userId);
bool isOnline(const PresenceService* presence, const QString& userId);

} // namespace chats_list_parts

} // namespace halvio
