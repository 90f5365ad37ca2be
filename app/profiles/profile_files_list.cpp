/*
 * Builds a scrolling column of file rows, or a single notice when there are no files. The
 * constructor creates all rows once through buildRow(). Clicking a row or its open button leads to
 * openFile(), which checks the address against the storage root, asks the reader and only then
 * hands it to the desktop; the copy button works on its own. Handlers hold the list weakly and
 * carry their own copy of the address.
 */
#include "app/profiles/profile_files_list.h"

#include "app/profiles/profile_labels.h"
#include "app/profiles/profile_page_rules.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kFilesAccent{QRgb(0xFFB71C1C)};

// A row that runs its action on a click anywhere outside its buttons.
class FileRow : public QWidget {
public:
    FileRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {}

protected:
    // The tool buttons handle their own clicks, so those don't arrive here, while clicks on the
    // labels pass up to the row.
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The check for an action matters because calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

ProfileFilesList::ProfileFilesList(QList<PostFile> files, Options options, QWidget* parent)
    : QWidget(parent)
    , m_files(std::move(files))
    , m_options(std::move(options)) {
    setObjectName(u"profileFilesList"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With no files the constructor stops after the notice, and no scroll area is created.
    if (m_files.isEmpty()) {
        auto* empty = new QLabel(u"لا توجد ملفات"_s, this);
        empty->setObjectName(u"profileEmpty"_s);
        empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        empty->setMargin(32);
        outer->addWidget(empty);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);
    for (const PostFile& file : m_files)
        column->addWidget(buildRow(file));
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

QWidget* ProfileFilesList::buildRow(const PostFile& file) {
    // Copied because the handlers below run long after the reference to the file has ended.
    const QString url = file.fileUrl;
    QPointer self{this};
    // Shared by the row and its open button. The row itself stays clickable without an address, so
    // the empty case has to be caught here.
    const auto open = [self, url] {
        if (self && !url.isEmpty())
            spawn(self->openFile(url), u"profile file"_s);
    };
    auto* row = new FileRow(open, this);
    row->setObjectName(u"profileFileRow"_s);
    auto* line = new QHBoxLayout(row);
    // The extension picks the icon when there is one; the stored file type is only the fallback.
    const QString extension = ProfilePageRules::fileExtension(file.fileUrl, file.fileName);
    const QString icon =
        ProfilePageRules::iconForFileType(extension.isEmpty() ? file.fileType : extension);
    auto* iconLabel = new QLabel(row);
    iconLabel->setObjectName(u"profileFileIcon_"_s + icon);
    iconLabel->setPixmap(Icons::pixmap(icon, kFilesAccent, 28));
    line->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    QLabel* title = makeProfileBoldLabel(file.fileName.isEmpty() ? u"ملف"_s : file.fileName, row);
    title->setObjectName(u"profileFileTitle"_s);
    texts->addWidget(title);
    // Joined with a bullet only between existing parts: extension "pdf" gives "PDF • " and the
    // size, no extension gives the size alone.
    QStringList parts;
    if (!extension.isEmpty())
        parts << extension.toUpper();
    parts << ProfilePageRules::formatFileSize(QJsonValue(file.fileSize));
    auto* subtitle = new QLabel(parts.join(u" • "_s), row);
    // The extension comes from file data, so any markup in it must appear as typed.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setObjectName(u"profileFileSubtitle"_s);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    // Capturing the address by reference works only because this helper is called before
    // buildRow() returns; the click handlers take it by value instead.
    const auto button = [row, &url](const QString& name, const QString& glyph, const QString& tip) {
        auto* b = new QToolButton(row);
        b->setObjectName(name);
        b->setIcon(Icons::icon(glyph, kFilesAccent, 20));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setAutoRaise(true);
        // Without an address both buttons are visible but disabled.
        b->setEnabled(!url.isEmpty());
        return b;
    };
    QToolButton* openButton = button(u"profileFileOpen"_s, u"open_in_new"_s, u"فتح"_s);
    QToolButton* copyButton = button(u"profileFileCopy"_s, u"link"_s, u"نسخ الرابط"_s);
    connect(openButton, &QToolButton::clicked, this, open);
    connect(copyButton, &QToolButton::clicked, this, [self, url] {
        if (!self || url.isEmpty())
            return;
        QGuiApplication::clipboard()->setText(url);
        showSnackBar(self, u"تم نسخ رابط الملف"_s);
    });
    line->addWidget(openButton);
    line->addWidget(copyButton);
    return row;
}

// Takes the address by value so that the coroutine keeps it while the question is open.
QCoro::Task<> ProfileFilesList::openFile(QString fileUrl) {
    QPointer self{this};
    // No value means the address was not accepted for opening, and the method ends before any
    // question is asked.
    const std::optional<QUrl> url =
        ProfilePageRules::openableFileUrl(fileUrl, m_options.storageRoot);
    if (!url) {
        showSnackBar(this, u"لا يمكن فتح الملف"_s);
        co_return;
    }
    // The whole address first: the reader decides before anything leaves the application.
    ConfirmOptions question;
    question.title = u"فتح الملف"_s;
    question.message = u"سيُفتح هذا العنوان خارج التطبيق:\n"_s + url->toString();
    question.confirmText = u"فتح"_s;
    question.objectName = u"profileFileQuestion"_s;
    question.confirmObjectName = u"profileFileConfirm"_s;
    question.cancelObjectName = u"profileFileCancel"_s;
    const bool agreed = co_await confirm(this, question);
    // The list may have been destroyed while the question was open, in which case even an
    // agreement is dropped.
    if (!self || !agreed)
        co_return;
    // The desktop can refuse the address, for example when no handler exists, and the reader is
    // told so.
    if (!QDesktopServices::openUrl(*url))
        showSnackBar(this, u"لا يمكن فتح الملف"_s);
}

} // namespace halvio
