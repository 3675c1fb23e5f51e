#include "ui/geometry/Placement.h"

#include "ui/geometry/FrameEstimate.h"
#include "ui/geometry/FrameWatcher.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvex {

namespace {

// The frame window will have: its own, else frameLike's, else (about to be
// shown for the first time, with no other window to stand in) the window
// manager's estimate.
QMargins FrameFor(const QWidget& window, const QWidget* frameLike) {
    QMargins frame = FrameWatcher::FrameOf(window);
    if (frame.isNull() && frameLike != nullptr) {
        frame = FrameWatcher::FrameOf(*frameLike);
    }
    const QWindow* handle = window.windowHandle();
    if (frame.isNull() && window.internalWinId() != 0 && handle != nullptr &&
        !handle->isExposed()) {
        frame = FrameEstimate::Of(window);
    }
    return frame;
}

// Moves window so that its outer rectangle (with frame) starts at topLeft.
void MoveOuter(QWidget& window, const QPoint& topLeft, const QMargins& frame) {
    if (!frame.isNull()) {
        // Placed by its client area, also with a stand-in's frame: a move by
        // the outer corner relies on the widget's own idea of its frame,
        // which lags behind; before the window is framed it lands off (mutter
        // and metacity put the client itself at that corner), and the window
        // would appear there and jump once placed with its own frame.
        window.setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window.size()));
    } else {
        window.move(topLeft);
    }
}

// The four places at the sides of around, in the order right, below, left,
// above, each moved along its side into the work area.
std::array<QRect, 4> SidesOf(const QSize& outer, const QRect& around, const QRect& area) {
    const auto alongY = [&](int y) {
        return std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    };
    const auto alongX = [&](int x) {
        return std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    };
    return {QRect(QPoint(around.right() + 1, alongY(around.top())), outer),
            QRect(QPoint(alongX(around.left()), around.bottom() + 1), outer),
            QRect(QPoint(around.left() - outer.width(), alongY(around.top())), outer),
            QRect(QPoint(alongX(around.left()), around.top() - outer.height()), outer)};
}

int64_t Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : int64_t{both.width()} * both.height();
}

} // namespace

void Placement::CentreOn(QWidget& window, const QRect& area, const QWidget* frameLike) {
    const QMargins frame = FrameFor(window, frameLike);
    QRect outer = QRect(QPoint(0, 0), window.size()).marginsAdded(frame);
    outer.moveCenter(area.center());
    MoveOuter(window, outer.topLeft(), frame);
}

QRect Placement::BesideRect(const QSize& outer, const QRect& owner, const QRect& keepClear,
                            const QRect& workArea) {
    for (const QRect& around : {owner, keepClear}) {
        for (const QRect& place : SidesOf(outer, around, workArea)) {
            if (workArea.contains(place) && !place.intersects(around) &&
                !place.intersects(keepClear)) {
                return place;
            }
        }
    }
    // No room anywhere: the corner of the work area over the least of keepClear.
    const QRect corners[] = {
        QRect(QPoint(workArea.right() + 1 - outer.width(), workArea.bottom() + 1 - outer.height()),
              outer),
        QRect(QPoint(workArea.right() + 1 - outer.width(), workArea.top()), outer),
        QRect(QPoint(workArea.left(), workArea.bottom() + 1 - outer.height()), outer),
        QRect(workArea.topLeft(), outer),
    };
    QRect best = corners[0];
    for (const QRect& corner : corners) {
        if (Overlap(corner, keepClear) < Overlap(best, keepClear)) {
            best = corner;
        }
    }
    return best;
}

void Placement::Beside(QWidget& window, const QWidget& owner, const QRect& keepClear) {
    const QMargins frame = FrameFor(window, &owner);
    const QSize outer = QRect(QPoint(0, 0), window.size()).marginsAdded(frame).size();
    const QScreen* screen = owner.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : OuterRect(owner);
    const QRect place = BesideRect(outer, OuterRect(owner), keepClear, area);
    MoveOuter(window, place.topLeft(), frame);
}

QRect Placement::OuterRect(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle()) {
        return handle->frameGeometry();
    }
    return window.frameGeometry();
}

} // namespace korvex
