/*
 * Centres a window by its outer rectangle, frame included.
 */
#include "Placement.h"

#include <QWidget>

namespace korvex {

void Placement::CentreOn(QWidget& window, const QRect& area, const QWidget* frameLike) {
    QSize frame = window.frameGeometry().size() - window.size();
    if (frame.isEmpty() && frameLike != nullptr) {
        frame = frameLike->frameGeometry().size() - frameLike->size();
    }
    // move() places the frame's corner: 400 wide with 10 of frame is centred as 410.
    QRect outer(QPoint(0, 0), window.size() + frame);
    outer.moveCenter(area.center());
    window.move(outer.topLeft());
}

} // namespace korvex
