#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace halvio {

// The sheets dialog "اختر جدول": every stored name with its last change and a menu (open,
// rename, delete, share, offline view, print). Yields the chosen action and name; a tap on an
// entry is "load". None when closed.
class TablesSheetsDialog {
public:
    struct Choice {
        QString action; // "load", "rename", "delete", "share", "offline", "print"
        QString name;
    };
    static QCoro::Task<std::optional<Choice>> choose(QWidget* context, QStringList names,
                                                     QJsonObject sheets);
};

} // namespace halvio
