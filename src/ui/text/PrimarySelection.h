#pragma once

#include <QString>

#include <functional>

namespace korvex {

// The X primary selection (what a middle click pastes) for a read-only view:
// offered whenever the user has selected something, with the mouse or the
// keyboard. The text is made only when another program asks for it, so a
// selection of hundreds of megabytes costs nothing until it is pasted; it
// is the view's selection at that time, as X programs serve theirs. Does
// nothing where the window system has no primary selection.
class PrimarySelection {
public:
    static void Offer(std::function<QString()> text);
};

} // namespace korvex
