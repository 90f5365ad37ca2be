#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;

namespace halvio {

class PostWritesApi;

// The sheet in which a post's author chooses who may comment: everyone, followers only, or
// nobody. It holds the selection only; saving is showCommentPermissionSheet's.
class CommentPermissionSheet : public QWidget {
    Q_OBJECT

public:
    explicit CommentPermissionSheet(QString currentPermission, QWidget* parent = nullptr);

    // The stored values, in the order the sheet lists them, and their labels.
    static const QStringList& values();
    static QString labelOf(const QString& value);

    QString selection() const { return m_selection; }
    void choose(const QString& value);

private:
    QString m_selection;
    QButtonGroup* m_group;
};

// Opens the sheet over the window of `context`; on "حفظ" it closes, stores the selection for
// the post, tells `onChanged` the saved value and confirms in a snack bar. A refusal or failure
// is worded in a snack bar and `onChanged` is not called. Returns once the sheet has closed and
// the save, if any, has ended.
QCoro::Task<> showCommentPermissionSheet(QWidget* context, QString currentPermission,
                                         std::function<void(const QString&)> onChanged,
                                         QString postId, PostWritesApi& posts);
} // namespace halvio
