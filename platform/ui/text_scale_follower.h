#pragma once

#include <QObject>

class QApplication;
class QWidget;

namespace halvio {

// The text scale for widgets that name their own text size in pixels (a setPixelSize in code,
// a style sheet's font-size in px): the application font carries the scale, an explicit size
// does not. Each such size is taken as the size at scale 1 and drawn at the scale in effect,
// now and after every change; a font copied from the parent's keeps following the parent.
class TextScaleFollower : public QObject {
    Q_OBJECT
public:
    // A widget with this property set to true (and its children) sizes its text itself.
    static constexpr const char* ownScaleProperty = "halvioOwnTextScale";

    // Sets the scale and brings every open widget to it; the first call starts following.
    static void apply(QApplication& app, qreal scale);
    static qreal scale();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TextScaleFollower(QObject* parent);
    static TextScaleFollower* instance(QApplication& app);

    void follow(QWidget* widget);
    void rescale(QWidget* widget);
    void setPixels(QWidget* widget, int pixels);
    void setSheet(QWidget* widget, const QString& sheet);

    qreal m_scale = 1.0;
    bool m_setting = false;
};

} // namespace halvio
