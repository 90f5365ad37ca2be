#pragma once

class QTextDocument;

namespace halvio {

// Keeps each paragraph's shaped glyphs after it is laid out. Qt drops them at the end of a
// layout to save memory, so a field that paints at once after each key shapes the visible
// lines and scans the whole paragraph for the cursor again: over a long paragraph that is as
// much work again as the layout itself. Meant for fields where long texts are typed.
class KeptTextLayouts {
public:
    static void keep(QTextDocument* document);
};

} // namespace halvio
