/*
 * Builds the row above the comments list and the sheet that offers its sort orders. Button presses
 * leave the row as signals, and nothing here reads or reorders comments. Picking an order doesn't
 * change the row by itself: pickFilter only returns the chosen key, and the label changes when
 * setFilter is called with it.
 */
#include "app/comments/sheet/comments_sheet_header.h"

#include "app/comments/sheet/comments_sheet_rules.h"
#include "app/comments/sheet/comments_sheet_widgets.h"
#include "app/comments/thread/comment_thread_text.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/theme_data.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvio {

using namespace comments_sheet;

CommentsSheetHeader::CommentsSheetHeader(const QString& filter, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    auto* title = new QLabel(QStringLiteral("التعليقات"), this);
    QFont bold = title->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    title->setFont(bold);
    m_filterLabel = new QLabel(filterLabel(filter), this);
    m_filterLabel->setObjectName(QStringLiteral("filterLabel"));
    QFont small = m_filterLabel->font();
    small.setPixelSize(12);
    m_filterLabel->setFont(small);
    setCommentTextColour(m_filterLabel, ThemeData::of(this).colors.textSecondary);
    auto* filterButton =
        commentsSheetButton(QStringLiteral("filter_list"), QStringLiteral("الفلاتر"),
                            QStringLiteral("filterButton"), this);
    connect(filterButton, &QToolButton::clicked, this, &CommentsSheetHeader::filterPressed);
    auto* refresh = commentsSheetButton(QStringLiteral("refresh"), QStringLiteral("تحديث"),
                                        QStringLiteral("refreshButton"), this);
    connect(refresh, &QToolButton::clicked, this, &CommentsSheetHeader::refreshPressed);
    row->addWidget(title);
    row->addSpacing(8);
    row->addWidget(m_filterLabel);
    row->addStretch();
    row->addWidget(filterButton);
    row->addWidget(refresh);
}

// Takes an order's key, such as "oldest", not its display text; filterLabel turns it into the
// words shown. The key itself isn't kept.
void CommentsSheetHeader::setFilter(const QString& filter) {
    m_filterLabel->setText(filterLabel(filter));
}

// Suspends until the bottom sheet yields a result. `current` is taken by value so that the
// coroutine holds its own copy.
QCoro::Task<std::optional<QString>> CommentsSheetHeader::pickFilter(QWidget* context,
                                                                    QString current) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    auto* title = new QLabel(QStringLiteral("فرز التعليقات"), content);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* group = new QButtonGroup(content);
    for (const char* value : {"newest", "engaged", "all", "oldest"}) {
        const QString v = QLatin1String(value);
        auto* radio = new QRadioButton(filterLabel(v), content);
        radio->setObjectName(QStringLiteral("filter_") + v);
        // If `current` matches none of the four keys, no button starts checked.
        radio->setChecked(v == current);
        group->addButton(radio);
        // Listening to clicked rather than toggled lets a press on the order already checked close
        // the sheet too, returning that same key. Each handler captures its own copy of the key.
        connect(radio, &QRadioButton::clicked, content, [content, v] { closeSheet(content, v); });
        column->addWidget(radio);
    }
    BottomSheetOptions options;
    options.cornerRadius = 12;
    const PageResult result = showBottomSheet(context, content, options);
    // From here on neither `context` nor `content` is touched, so the code below doesn't depend on
    // either widget outliving the wait.
    const QVariant chosen = co_await result;
    // A null result means that no order was chosen, so callers can tell it from a press on the
    // current order.
    if (chosen.isNull())
        co_return std::nullopt;
    co_return chosen.toString();
}

} // namespace halvio
