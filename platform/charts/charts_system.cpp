/*
 * Settles once per process which charts implementation is used. The first instance() call runs
 * load(), which asks RunTimeModule for the charts module and otherwise returns a fallback whose
 * scenes are plain text labels. Callers get a usable ChartsSystem in both cases and can drive its
 * scenes the same way; only moduleLoaded() tells the two apart.
 */
#include "platform/charts/charts_system.h"

#include "platform/modules/run_time_module.h"

#include <QLabel>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio::charts {

namespace {

Q_LOGGING_CATEGORY(lcChartsSystem, "halvio.charts.system")

bool g_moduleLoaded = false;

// Without the module: every scene is one line saying so, and takes its values without drawing.
QLabel* absentLabel(QWidget* parent) {
    auto* label = new QLabel(u"الرسوم البيانية غير متاحة على هذا الجهاز."_s, parent);
    label->setObjectName(u"chartsUnavailable"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The label belongs to the parent widget, not to the scene: the scene keeps a bare pointer and has
// no destructor of its own, so its methods must not be called once the parent has deleted the
// label.
class AbsentLineScene : public ChartsSystem::LineScene {
public:
    explicit AbsentLineScene(QWidget* parent)
        : m_label(absentLabel(parent)) {}
    QWidget* widget() override { return m_label; }
    void setIndexCount(int) override {}
    void setValues(int, const QList<double>&) override {}
    void select(std::optional<int>) override {}
    // The label's own rectangle, in the label's coordinates. That matches tapSurface(), which
    // returns the same label, so a tap position can be compared with this area directly.
    QRectF plotArea() const override { return m_label->rect(); }
    QWidget* tapSurface() override { return m_label; }

private:
    QLabel* m_label;
};

class AbsentRingScene : public ChartsSystem::RingScene {
public:
    explicit AbsentRingScene(QWidget* parent)
        : m_label(absentLabel(parent)) {}
    QWidget* widget() override { return m_label; }
    void setSlices(const QList<ChartsSystem::Slice>&) override {}

private:
    QLabel* m_label;
};

class AbsentBarScene : public ChartsSystem::BarScene {
public:
    explicit AbsentBarScene(QWidget* parent)
        : m_label(absentLabel(parent)) {}
    QWidget* widget() override { return m_label; }
    void setValues(const QList<double>&, std::optional<int>) override {}

private:
    QLabel* m_label;
};

class AbsentChartsSystem : public ChartsSystem {
public:
    std::unique_ptr<LineScene> createLines(QWidget* parent, const QList<LineStyle>&,
                                           const std::optional<SelectionStyle>&) override {
        return std::make_unique<AbsentLineScene>(parent);
    }
    std::unique_ptr<RingScene> createRing(QWidget* parent) override {
        return std::make_unique<AbsentRingScene>(parent);
    }
    std::unique_ptr<BarScene> createBars(QWidget* parent, int, const QColor&,
                                         const QColor&) override {
        return std::make_unique<AbsentBarScene>(parent);
    }
};

// Never returns null. The flag is set only on the path where the module delivered an object, so it
// stays false with the fallback.
ChartsSystem* load() {
    if (ChartsSystem* system =
            RunTimeModule::create<ChartsSystem>(QStringLiteral(HALVIO_CHARTS_SYSTEM_INSTALLED_PATH),
                                                QStringLiteral(HALVIO_CHARTS_SYSTEM_BUILD_PATH),
                                                ChartsSystem::kModuleEntry, lcChartsSystem)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcChartsSystem) << "no charts module: charts are unavailable";
    return new AbsentChartsSystem;
}

} // namespace

ChartsSystem& ChartsSystem::instance() {
    // A function-local static is initialised on the first call only, even with several threads
    // calling. The object is never deleted, so references to it stay valid until the process ends.
    static ChartsSystem* const system = load();
    return *system;
}

// Reads the flag without starting a load, so false means either that instance() has not run yet or
// that it fell back to the labels.
bool ChartsSystem::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio::charts
