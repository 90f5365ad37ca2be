#pragma once

#include "app/post_actions/hide_reason.h"
#include "app/posts/post.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QRadioButton;

namespace halvio {

// Asks why the reader hides a post. It closes itself first; its caller's hide or report
// callback runs after the close (see showPostHideOptions).
class PostHideOptionsSheet : public QWidget {
    Q_OBJECT
public:
    using OnHide = std::function<void(HideReason)>;
    using OnReport = std::function<void()>;

    PostHideOptionsSheet(const Post& post, OnHide onHide, OnReport onReport,
                         QWidget* parent = nullptr);

    std::optional<HideReason> selected() const { return m_selected; }
    void select(HideReason reason);
    QRadioButton* radioFor(HideReason reason) const;
    // Shown only while a reason is selected.
    QWidget* confirmRow() const { return m_confirmRow; }

    // The result the sheet closes with, and what the callbacks make of it.
    static QVariant hideResult(HideReason reason);
    static QVariant reportResult();
    // Runs the callback that `result` names; false for any other result (a plain close).
    static bool dispatch(const QVariant& result, const OnHide& onHide, const OnReport& onReport);
    // The same with this sheet's own callbacks.
    bool dispatch(const QVariant& result) const { return dispatch(result, m_onHide, m_onReport); }

private:
    void refresh();

    OnHide m_onHide;
    OnReport m_onReport;
    std::optional<HideReason> m_selected;
    QWidget* m_confirmRow;
};

// Opens the hide sheet for `post` over the window of `context`. The callbacks run after the
// sheet has closed, and only while `context` lives.
void showPostHideOptions(QWidget* context, const Post& post, PostHideOptionsSheet::OnHide onHide,
                         PostHideOptionsSheet::OnReport onReport);

} // namespace halvio
