#pragma once

#include <QRect>

class QWidget;

namespace korvex {

// Centres windows. Before a window is first shown its frame is unknown; the
// frame of a window already on screen (the owner) stands in for it.
class Placement {
public:
    static void CentreOn(QWidget& window, const QRect& area, const QWidget* frameLike);
};

} // namespace korvex
