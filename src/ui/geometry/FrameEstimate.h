#pragma once

#include <QMargins>

class QWidget;

namespace korvex {

// The frame the window manager is going to put around a window that is not
// on the screen yet, as it estimates it when asked (_NET_REQUEST_FRAME_EXTENTS):
// what a window placed by its outer frame needs before its first showing,
// when no frame of its own is known. Waits a moment for the answer; none
// (no X11, a window manager that does not offer it or does not answer)
// when the window has no native window yet.
class FrameEstimate {
public:
    static QMargins Of(const QWidget& window);
};

} // namespace korvex
