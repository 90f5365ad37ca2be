/*
 * Fills a column with one checkable button per row of kEntries, each registered in a button group
 * under its page index. The group is the only record of the selection: setCurrentIndex writes the
 * checked states and currentIndex reads them back, giving -1 when none is checked.
 */
#include "app/widgets/home_sidebar.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
struct Entry {
    const char16_t* label;
    int index;
};
constexpr Entry kEntries[] = {
    {u"المساحات", 2},  {u"المجتمع", 3},      {u"المستخدمين", 5}, {u"السوق", 6},
    {u"العقارات", 7},  {u"البحث عن عمل", 8}, {u"viz edirez", 9}, {u"الصدقات", 10},
    {u"المذكرات", 11}, {u"الجداول", 12},
};
} // namespace

HomeSidebar::HomeSidebar(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this)) {
    setObjectName(u"home_sidebar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // An exclusive group refuses to uncheck its current button, so a page without an entry could
    // not clear the highlight.
    m_group->setExclusive(false);
    for (const auto& e : kEntries) {
        auto* b = new QPushButton(QString::fromUtf16(e.label), this);
        b->setObjectName(u"home_sidebar_entry_"_s + QString::number(e.index));
        b->setCheckable(true);
        b->setFlat(true);
        layout->addWidget(b);
        m_group->addButton(b, e.index);
    }
    layout->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The click has already toggled the button, so clicking the current entry unchecks it;
        // this checks it again before the signal goes out.
        setCurrentIndex(id);
        Q_EMIT indexSelected(id);
    });
}

void HomeSidebar::setCurrentIndex(int index) {
    for (auto* b : m_group->buttons())
        b->setChecked(m_group->id(b) == index);
}

int HomeSidebar::currentIndex() const {
    for (auto* b : m_group->buttons())
        if (b->isChecked())
            return m_group->id(b);
    return -1;
}

} // namespace halvio
