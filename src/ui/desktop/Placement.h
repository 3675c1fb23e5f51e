#pragma once

#include <QRect>

class QWidget;

namespace korvex {

// Centres windows, frame included. Before the window manager has taken a
// window on its frame is unknown; the frame of a window already on screen
// (the owner) stands in for it until then, and the window is centred again
// once its own frame is known.
class Placement {
public:
    static void CentreOn(QWidget& window, const QRect& area, const QWidget* frameLike);
    // A window's rectangle on screen with its frame, as the window system
    // knows it now.
    static QRect OuterRect(const QWidget& window);
};

} // namespace korvex
