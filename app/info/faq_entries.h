#pragma once

#include <QList>
#include <QString>

namespace halvio {

// The built-in questions and answers of the FAQ page, in display order.
class FaqEntries {
public:
    struct Entry {
        QString question;
        QString answer;
    };
    // The answer naming the support contacts reads them from the settings.
    static const QList<Entry>& all();
};

} // namespace halvio
