#pragma once

#include <QWidget>

namespace halvio {

class Shimmer;

// The card shown in place of a note while a list loads: four bars under the moving shimmer.
class NoteSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit NoteSkeleton(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Shimmer* m_shimmer = nullptr;
};

} // namespace halvio
