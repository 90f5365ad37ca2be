/*
 * Shows an upload's message, bar and percentage, made afresh on each setProgress() call; without a
 * progress value the row is left empty and hidden.
 */
#include "app/post_card/post_upload_row.h"

#include "app/post_card/post_card_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PostUploadRow::PostUploadRow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"postUploadRow"_s);
    hide();
}

void PostUploadRow::setProgress(std::optional<double> progress,
                                const std::optional<QString>& message) {
    // The old layout goes first, because a widget accepts no second layout while it has one.
    // Deleting a layout leaves its widgets alive, so they are removed separately.
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    setVisible(progress.has_value());
    if (!progress)
        return;
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* text =
        PostCardLabels::text(message.value_or(u"جاري رفع المرفق..."_s), 13, QFont::DemiBold, this);
    text->setObjectName(u"uploadMessage"_s);
    column->addWidget(text);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 1000);
    // The bar counts in thousandths while the label rounds to whole percent: 0.25 sets the bar to
    // 250 and the label to 25%.
    bar->setValue(int(*progress * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    column->addWidget(bar);
    line->addLayout(column, 1);
    auto* percent = PostCardLabels::text(QString::number(*progress * 100, 'f', 0) + u"%"_s, 12,
                                         QFont::Normal, this, PostCardLabels::grey());
    percent->setObjectName(u"uploadPercent"_s);
    line->addWidget(percent);
}

} // namespace halvio
