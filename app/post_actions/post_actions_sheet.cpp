/*
 * Builds a column of tappable rows from a list of entries and turns the tap into an awaitable
 * answer. The static show creates the widget, hands it to the bottom sheet and suspends until it
 * closes. A row's click closes the sheet with its key, which comes back to show as a QVariant.
 */
#include "app/post_actions/post_actions_sheet.h"

#include "app/core/app_theme.h"
#include "app/post_actions/action_sheet_row.h"
#include "platform/ui/bottom_sheet.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PostActionsSheet::PostActionsSheet(QList<PostActionItem> items, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items)) {
    setObjectName(u"postActionsSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);
    for (const PostActionItem& item : std::as_const(m_items)) {
        ActionSheetRow::Look look;
        look.glyph = item.glyph;
        look.assetPath = item.assetPath;
        look.title = item.title;
        look.subtitle = item.subtitle;
        look.destructive = item.destructive;
        auto* row = new ActionSheetRow(look, this);
        // The key in the object name is what rowFor searches by, so both prefixes must match.
        row->setObjectName(u"postAction_"_s + item.key);
        const QString key = item.key;
        connect(row, &ActionSheetRow::clicked, this, [this, key] { closeSheet(this, key); });
        column->addWidget(row);
    }
    // Takes up spare height, keeping the rows packed at the top.
    column->addStretch(1);
}

// Null when no entry has this key.
ActionSheetRow* PostActionsSheet::rowFor(const QString& key) const {
    return findChild<ActionSheetRow*>(u"postAction_"_s + key);
}

QCoro::Task<std::optional<QString>> PostActionsSheet::show(QWidget* context,
                                                           QList<PostActionItem> items) {
    auto* sheet = new PostActionsSheet(std::move(items));
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    options.cornerRadius = 20;
    options.background = AppTheme::isDark(context) ? QColor(Qt::black) : QColor(Qt::white);
    const PageResult result = showBottomSheet(context, sheet, options);
    const QVariant key = co_await result;
    // An invalid or empty result counts as dismissal, so an entry with an empty key could never be
    // reported as chosen.
    if (!key.isValid() || key.toString().isEmpty())
        co_return std::nullopt;
    co_return key.toString();
}

} // namespace halvio
