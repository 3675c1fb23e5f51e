#pragma once

#include <QRect>

class QWidget;

namespace korvex {

// Centres windows, or puts them beside their owner, frame included. Before
// the window manager has taken a window on its frame is unknown; the frame
// of a window already on screen (the owner) stands in for it until then,
// and the window is placed again once its own frame is known.
class Placement {
public:
    static void CentreOn(QWidget& window, const QRect& area, const QWidget* frameLike);
    // Puts window, frame included, wholly within the work area of the
    // owner's screen and clear of keepClear (a rectangle on the screen, such
    // as the part of the owner the user has to see): right of the owner, else
    // below, left of or above it, each at the owner's nearest edge; where the
    // owner leaves no room beside it, beside keepClear the same way; where
    // there is none either, in the work area's corner that covers the least
    // of keepClear.
    static void Beside(QWidget& window, const QWidget& owner, const QRect& keepClear);
    // Where Beside puts an outer rectangle of that size: the pure rule.
    static QRect BesideRect(const QSize& outer, const QRect& owner, const QRect& keepClear,
                            const QRect& workArea);
    // A window's rectangle on screen with its frame, as the window system
    // knows it now.
    static QRect OuterRect(const QWidget& window);
};

} // namespace korvex
