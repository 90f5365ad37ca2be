/*
 * Keeps mixed Arabic and Latin text on the side and in the order a reader expects. follow() aligns
 * one field again on every text or layout-direction change, while followInEveryField() puts a
 * filter on the application that calls it for plain fields at polish time; a property on the field
 * keeps the two routes from hooking it twice. The remaining functions work on strings alone,
 * testing for right-to-left letters or inserting invisible direction controls.
 */
#include "platform/ui/text_direction.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>

namespace halvio {

namespace {

constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopIsolate(0x2069);
constexpr QChar kRightToLeftMark(0x200F);

void alignToText(QPlainTextEdit* field) {
    const QString text = field->toPlainText();
    // Stands when no strong letter is found, as in an empty field or one with "123"; digits,
    // spaces and signs settle nothing, so "12 kg" is decided by the k.
    Qt::LayoutDirection direction = field->layoutDirection();
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirL) {
            direction = Qt::LeftToRight;
            break;
        }
        if (d == QChar::DirR || d == QChar::DirAL) {
            direction = Qt::RightToLeft;
            break;
        }
    }
    // A plain field lays every line out with the document's one option: each block's own
    // direction does not move it, the absolute side does.
    QTextOption option = field->document()->defaultTextOption();
    const Qt::Alignment side =
        Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // Setting the option lays the whole document out again, so a keystroke that leaves the side as
    // it was stops here.
    if (option.alignment() == side && option.textDirection() == direction)
        return;
    option.setAlignment(side);
    option.setTextDirection(direction);
    field->document()->setDefaultTextOption(option);
}

// Applies `follow` to each plain field once, when it is first polished.
class FieldWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* field = qobject_cast<QPlainTextEdit*>(watched);
                field && !field->property(kFollowed).toBool())
                TextDirection::follow(field);
        return false;
    }

public:
    static constexpr const char* kFollowed = "halvioFollowsTextDirection";
};

} // namespace

void TextDirection::follow(QPlainTextEdit* field) {
    if (!field || field->property(FieldWatcher::kFollowed).toBool())
        return;
    field->setProperty(FieldWatcher::kFollowed, true);
    alignToText(field);
    // The field as context ends the connection when the field is destroyed.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] { alignToText(field); });
    // A field moved to the other layout direction puts its empty lines on the new side.
    class DirectionWatch : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::LayoutDirectionChange)
                alignToText(static_cast<QPlainTextEdit*>(watched));
            return false;
        }
    };
    field->installEventFilter(new DirectionWatch(field));
}

void TextDirection::followInEveryField(QApplication& app) {
    static const QString name = QStringLiteral("halvioFieldWatcher");
    // An application filter sees the events of all its objects, so a second call must not add
    // another.
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* watcher = new FieldWatcher(&app);
    watcher->setObjectName(name);
    app.installEventFilter(watcher);
}

bool TextDirection::hasRightToLeft(const QString& text) {
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        // Arabic digits have a class of their own, so "١٢٣" alone gives false.
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

// Copies the text between runs unchanged and wraps each run in an isolate pair: "لغة Qt 6."
// isolates "Qt 6" and leaves the full stop outside, as a joining sign counts only when a Latin
// letter or digit follows.
QString TextDirection::isolateLatinRuns(const QString& text) {
    // Latin words with the signs that belong to them ("C++", "C#", "x86-64", "@layla", "#Qt6"),
    // joined by single spaces, dots, slashes and the like.
    static const QRegularExpression run(QStringLiteral(
        R"([@#]?[A-Za-z][A-Za-z0-9+#]*(?:[ .\-_/:'@?=&%][A-Za-z0-9][A-Za-z0-9+#]*)*)"));
    QString out;
    out.reserve(text.size() + 8);
    qsizetype at = 0;
    auto it = run.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += kLeftToRightIsolate;
        out += m.capturedView();
        out += kPopIsolate;
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

QString TextDirection::isolate(const QString& text) {
    if (text.isEmpty())
        return text;
    return kFirstStrongIsolate + text + kPopIsolate;
}

QString TextDirection::rightToLeftLine(const QString& text) {
    // A line already marked comes back as it is, so repeated calls do not stack marks.
    if (text.isEmpty() || text.front() == kRightToLeftMark)
        return text;
    return kRightToLeftMark + text;
}

} // namespace halvio
