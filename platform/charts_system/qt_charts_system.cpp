/*
 * Builds the Qt Charts scenes behind the ChartsSystem interface and exports the function through
 * which the module is entered.
 */
#include "platform/charts_system/qt_charts_system.h"

#include "platform/charts_system/qt_bar_scene.h"
#include "platform/charts_system/qt_line_scene.h"
#include "platform/charts_system/qt_ring_scene.h"

namespace halvio::charts {

std::unique_ptr<ChartsSystem::LineScene>
QtChartsSystem::createLines(QWidget* parent, const QList<LineStyle>& lines,
                            const std::optional<SelectionStyle>& selection) {
    return std::make_unique<QtLineScene>(parent, lines, selection);
}

std::unique_ptr<ChartsSystem::RingScene> QtChartsSystem::createRing(QWidget* parent) {
    return std::make_unique<QtRingScene>(parent);
}

std::unique_ptr<ChartsSystem::BarScene>
QtChartsSystem::createBars(QWidget* parent, int bars, const QColor& normal, const QColor& strong) {
    return std::make_unique<QtBarScene>(parent, bars, normal, strong);
}

} // namespace halvio::charts

// C linkage keeps the symbol name unmangled, so it can be looked up by the text in
// ChartsSystem::kModuleEntry; the two names must stay equal. The caller takes over the new object.
extern "C" Q_DECL_EXPORT halvio::charts::ChartsSystem* halvio_charts_system() {
    return new halvio::charts::QtChartsSystem;
}
