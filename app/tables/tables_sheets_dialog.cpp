/*
 * Builds a dialog with one row per name and waits for its answer. The open button and the menu
 * actions end it through closeDialog with a list of action and name, while the close button passes
 * no value. showDialog gives a PageResult to await, and what it yields is turned back into a
 * Choice or none. Nothing is carried out here: the caller acts on the choice.
 */
#include "app/tables/tables_sheets_dialog.h"

#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The names and sheets are taken by value, so the coroutine keeps its own copies across the wait;
// the context pointer is used only before it.
QCoro::Task<std::optional<TablesSheetsDialog::Choice>>
TablesSheetsDialog::choose(QWidget* context, QStringList names, QJsonObject sheets) {
    auto* content = new QWidget;
    content->setObjectName(u"tablesSheetsDialog"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 12);
    auto* heading = new QLabel(u"اختر جدول"_s, content);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    heading->setFont(f);
    column->addWidget(heading);
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // The first text of each pair is the action reported in Choice, the second the caption shown,
    // so a caption can change without touching the callers.
    static const QList<std::pair<QString, QString>> actions{
        {u"load"_s, u"فتح"_s},     {u"rename"_s, u"إعادة تسمية"_s},     {u"delete"_s, u"حذف"_s},
        {u"share"_s, u"مشاركة"_s}, {u"offline"_s, u"عرض بلا انترنت"_s}, {u"print"_s, u"طباعة"_s},
    };
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i];
        auto* row = new QWidget(list);
        row->setObjectName(u"tablesSheetEntry_%1"_s.arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto* open = new QPushButton(row);
        open->setObjectName(u"tablesSheetOpen_%1"_s.arg(i));
        open->setFlat(true);
        QString label = name;
        // A missing record or date gives a value that is not a string, and the label is then the
        // name alone.
        const QJsonValue updated = sheets.value(name).toObject().value(u"updated_at"_s);
        if (updated.isString())
            label += u"\nآخر تعديل: "_s + updated.toString();
        open->setText(label);
        open->setStyleSheet(u"text-align: right;"_s);
        line->addWidget(open, 1);
        auto* more = new QToolButton(row);
        more->setObjectName(u"tablesSheetMenu_%1"_s.arg(i));
        more->setIcon(Icons::icon(u"more_vert"_s, more->palette().color(QPalette::WindowText)));
        more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(more);
        for (const auto& [value, text] : actions) {
            QAction* action = menu->addAction(text);
            // These object names repeat in every row, so a lookup has to start from one row's own
            // menu button.
            action->setObjectName(u"tablesSheetAction_"_s + value);
            QObject::connect(action, &QAction::triggered, content, [content, value, name] {
                closeDialog(content, QStringList{value, name});
            });
        }
        more->setMenu(menu);
        line->addWidget(more);
        QObject::connect(open, &QPushButton::clicked, content, [content, name] {
            closeDialog(content, QStringList{u"load"_s, name});
        });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto* close = new QPushButton(u"إغلاق"_s, content);
    close->setObjectName(u"tablesSheetsClose"_s);
    close->setFlat(true);
    QObject::connect(close, &QPushButton::clicked, content, [content] { closeDialog(content); });
    column->addWidget(close, 0, Qt::AlignLeft);
    // The height grows with the list up to a limit: 3 names give 320, while 6 would give 500 and
    // are held at 480.
    content->setMinimumHeight(std::min(480, 140 + 60 * int(names.size())));
    DialogOptions options;
    options.maxWidth = 460;
    const PageResult result = showDialog(context, content, options);
    const QVariant value = co_await result;
    const QStringList chosen = value.toStringList();
    // Only a list of exactly two texts is a choice; an invalid QVariant, for one, converts to an
    // empty list and yields none.
    if (chosen.size() != 2)
        co_return std::nullopt;
    co_return Choice{chosen[0], chosen[1]};
}

} // namespace halvio
