#pragma once

class QLayout;

namespace halvio {

// Empties a layout whose widgets may include the one whose event is being handled: a list
// rebuilt from a tap on one of its own rows. Deleting that row at once frees the button while
// Qt is still inside its mouse release (Qt 6.4's tool button writes to itself after the click
// returns), which corrupts the heap. The widgets leave the tree now, hidden, and are deleted
// once control is back in the event loop.
class LayoutClearing {
public:
    static void clearLater(QLayout* layout);
};

} // namespace halvio
