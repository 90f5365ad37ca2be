/*
 * Shows a post's attachments as a column of rows that is rebuilt from scratch on each setFiles
 * call. A call ends in one of three states: a single loading line, the rows, or a hidden widget. A
 * tap on a row hands the file's address and shown name to the callback given at construction,
 * which decides how to open it.
 */
#include "app/post_card/post_files_list.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_labels.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/tap_area.h"
#include "platform/ui/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kFileIconBlue(0x0D47A1);

} // namespace

PostFilesList::PostFilesList(OpenFile openFile, QWidget* parent)
    : QWidget(parent)
    , m_openFile(std::move(openFile)) {
    setObjectName(u"postFiles"_s);
    PostCardLabels::column(this);
    // Starts hidden, so it takes no room in the card until setFiles has something to show.
    hide();
}

void PostFilesList::setFiles(const QList<PostFile>& files, bool loading) {
    PostCardLabels::clear(this);
    // The cast relies on the constructor having installed a vertical layout through
    // PostCardLabels::column.
    auto* column = static_cast<QVBoxLayout*>(layout());
    const QColor grey = PostCardLabels::grey();
    // The loading line appears only while there is no file at all; with two files known and
    // loading still true, the two rows are shown.
    if (loading && files.isEmpty()) {
        auto* line =
            PostCardLabels::text(u"جاري تحميل المرفقات..."_s, 13, QFont::Normal, this, grey);
        line->setObjectName(u"filesLoading"_s);
        column->addWidget(line);
        // Needed because the constructor, or an earlier call with no files, left the widget
        // hidden.
        show();
        return;
    }
    setVisible(!files.isEmpty());
    for (const PostFile& file : files) {
        auto* row = new TapArea(this);
        row->setObjectName(u"attachmentRow"_s);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(
            u"#attachmentRow { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
                AppTheme::css(row, u"softFill"_s), AppTheme::css(row, u"placeholderFill"_s)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(12);
        // This name also picks the icon and goes to the callback, so a nameless file is called
        // "ملف" everywhere.
        const QString name = file.fileName.isEmpty() ? u"ملف"_s : file.fileName;
        line->addWidget(
            new IconLabel(PostCardRules::fileIconForExtension(name), 32, kFileIconBlue, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(PostCardLabels::text(name, 14, QFont::DemiBold, row));
        texts->addWidget(PostCardLabels::text(PostCardRules::formatBytes(file.fileSize), 12,
                                              QFont::Normal, row, grey));
        // The stretch factor gives the texts all the spare width and pushes the download icon to
        // the row's far edge.
        line->addLayout(texts, 1);
        line->addWidget(new IconLabel(u"download"_s, 18, grey, row));
        // The tap comes long after this loop, so the lambda keeps its own copies instead of a
        // reference to the file.
        const QString address = file.fileUrl;
        // A file without an address is still listed, but its tap is left unconnected and the plain
        // arrow says so.
        if (address.isEmpty())
            row->setCursor(Qt::ArrowCursor);
        else
            connect(row, &TapArea::tapped, this,
                    [this, address, name] { m_openFile(address, name); });
        column->addWidget(row);
    }
}

} // namespace halvio
