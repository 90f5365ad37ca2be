#pragma once

#include <QString>

class QApplication;
class QPlainTextEdit;

namespace halvio {

// Right-to-left text beside left-to-right runs: fields that start on the side their text reads
// from, and shown text whose Latin runs keep their own order.
class TextDirection {
public:
    // The field's lines start on the side of its text's first strong letter (Arabic at the
    // right, English at the left); an empty field on the side of its layout direction, like its
    // placeholder. Follows every change of the text.
    static void follow(QPlainTextEdit* field);
    // `follow` for every multi-line plain field of the application, as each is first shown.
    static void followInEveryField(QApplication& app);

    // `text` with each run of Latin words ("C++", "Qt 6", "example.com/x", "@layla") isolated as
    // left-to-right, so its neighbouring signs stay with it ("بلغة C++" never reads "++C"). For
    // text that holds right-to-left letters (`hasRightToLeft`); other text needs none.
    static QString isolateLatinRuns(const QString& text);
    // `text` isolated as a whole in the direction of its first strong letter.
    static QString isolate(const QString& text);
    // `text` as a right-to-left line whatever its first letter: a figure whose first strong
    // letter is Latin ("1.5M ر.س", "1K $") or that has none ("999 €") reads number first from
    // the right, as one with an Arabic sign does.
    static QString rightToLeftLine(const QString& text);
    // Whether any letter of `text` is written right to left.
    static bool hasRightToLeft(const QString& text);
};

} // namespace halvio
