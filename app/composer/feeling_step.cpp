/*
 * Asks for a feeling or an activity and turns the answer into a label and a sentence, with a
 * second dialog for an activity's detail.
 */
#include "app/composer/feeling_step.h"

#include "app/composer/activity_detail_dialog.h"
#include "app/composer/composer_rules.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<std::optional<FeelingStep>> FeelingStep::ask(QWidget* context, Pick pick,
                                                         QString activityHint, bool anonymous,
                                                         std::function<QString()> userName) {
    QPointer<QWidget> self{context};
    const std::optional<ReactionModel> entry = co_await pick(context);
    // The context may be destroyed while the coroutine waits, so it is checked after both waits,
    // before its next use.
    if (!self || !entry)
        co_return std::nullopt;
    FeelingStep step{*entry, entry->title, QString()};
    if (entry->category.toLower() == u"activity") {
        const PageResult asked = ActivityDetailDialog::ask(context, entry->title, activityHint);
        const QVariant detail = co_await asked;
        if (!self)
            co_return std::nullopt;
        // An empty detail leaves the label as the bare title and the step goes on. "Reading" with
        // the detail "a book" gives "Reading a book", and the sentence adds a closing space.
        if (!detail.toString().isEmpty())
            step.label += u' ' + detail.toString();
        step.sentence = step.label + u' ';
    } else {
        QString subject = ComposerRules::anonymousSubject();
        if (!anonymous) {
            // The name is asked for only here, so an anonymous sentence never contains it.
            subject = userName ? userName() : QString();
            if (subject.isEmpty())
                subject = u"أنت"_s;
        }
        step.sentence = ComposerRules::feelingSentence(subject, entry->title);
    }
    co_return step;
}

} // namespace halvio
