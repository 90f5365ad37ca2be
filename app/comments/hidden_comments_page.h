#pragma once

#include "app/comments/hidden_comment.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class CommentsApi;

// The comments the signed-in user hid from themselves, each of which can be shown again.
// Loads when created and on every press of refresh (the last load to finish wins); it does
// not follow changes made elsewhere.
class HiddenCommentsPage : public QWidget {
    Q_OBJECT

public:
    explicit HiddenCommentsPage(CommentsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<HiddenComment>& records() const { return m_records; }

    // What the refresh button and the "unhide" entry of a card's menu do.
    void reload();
    QCoro::Task<> unhide(QString commentId);

private:
    QCoro::Task<> _load();
    void show_();
    QWidget* makeCard(const HiddenComment& record);

    CommentsApi& m_api;
    QVBoxLayout* m_list = nullptr;
    QList<HiddenComment> m_records;
    bool m_loading = true;
    Generation m_loads;
};

} // namespace halvio
