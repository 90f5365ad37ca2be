/*
 * Builds an icon and bold title above a column of text lines. Each line receives its own copy of
 * the action stored under its text, so the hash passed in need not outlive construction.
 */
#include "app/profiles/manage/options_section.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A line of plain text that runs its action when tapped.
class OptionsSectionLine : public QLabel {
public:
    // An empty action is allowed; the line then keeps the ordinary cursor.
    OptionsSectionLine(const QString& text, std::function<void()> action, QWidget* parent)
        : QLabel(text, parent)
        , m_action(std::move(action)) {
        setContentsMargins(28, 6, 4, 6);
        if (m_action)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, and only if the pointer is still inside the line, so dragging away before
    // letting go cancels the tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (m_action && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace

OptionsSection::OptionsSection(const QString& iconName, const QString& title,
                               const QStringList& labels,
                               const QHash<QString, std::function<void()>>& actions,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"optionsSection"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(iconName, ThemeData::of(this).colors.icon, 20));
    auto* heading = new QLabel(title, this);
    heading->setObjectName(u"optionsSectionTitle"_s);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    header->addWidget(icon);
    header->addWidget(heading, 1);
    column->addLayout(header);
    // The text is the key: value() gives an empty function for a label missing from the hash, and
    // two equal labels would run the same action.
    for (const QString& label : labels) {
        auto* line = new OptionsSectionLine(label, actions.value(label), this);
        line->setObjectName(u"optionsLine"_s);
        line->setAccessibleName(label);
        column->addWidget(line);
    }
}

} // namespace halvio
