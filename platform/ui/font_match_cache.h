#pragma once

namespace halvio {

// Qt asks fontconfig for the best face again for every font engine it makes, and for every
// fallback family of every new font size it checks: most questions are the same family asked
// again (the first page asked 45, 24 of them new), and each costs a scoring of every installed
// face. Once enabled, fontconfig's answer to FcFontMatch is kept and given again for the same
// question while the set of faces stays the same; a face added or a configuration read again
// starts it afresh. A question naming the file of one face is answered from that face. The
// questions are noted in the font question cache, whose thread asks them again at the next
// start before Qt does. Qt gives no setting for it, so this answers FcFontMatch() itself and
// hands new questions to fontconfig's own.
class FontMatchCache {
public:
    static void enable();
    // Forgets every answer and answers nothing until enabled again.
    static void disable();
    // Questions answered from the kept answers since the last enable().
    static int hits();
    // Questions that named the file of one face, answered from that face without scoring the
    // others, since the last enable().
    static int answeredByFile();
};

} // namespace halvio
