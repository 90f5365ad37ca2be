#pragma once

#include <QWidget>

class QLabel;

namespace halvio {

// The author line of an anonymous post: a neutral avatar with a crossed-out person, the given
// name (or "مستخدم مجهول") and "منشور مُجهول" under it. `isAnonymous` and `size` come from the
// post card; the avatar keeps its fixed size whatever they say.
class AnonymousDisplayWidget : public QWidget {
    Q_OBJECT
public:
    AnonymousDisplayWidget(const QString& name, bool isAnonymous = true, int size = 40,
                           QWidget* parent = nullptr);

    QString shownName() const;

private:
    QLabel* m_name = nullptr;
};

} // namespace halvio
