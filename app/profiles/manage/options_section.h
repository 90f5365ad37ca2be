#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace halvio {

// One titled group of tappable lines in the profile options sheet. Actions are found by the
// line's text; a line without one looks the same and does nothing.
class OptionsSection : public QWidget {
    Q_OBJECT
public:
    OptionsSection(const QString& iconName, const QString& title, const QStringList& labels,
                   const QHash<QString, std::function<void()>>& actions, QWidget* parent = nullptr);
};

} // namespace halvio
