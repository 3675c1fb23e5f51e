#include "ui/geometry/FrameEstimate.h"

#include "ui/x11/X11Connection.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvex {

namespace {

// Long enough for a busy window manager, short enough not to hold up the
// start noticeably when it does not answer after all.
constexpr int AnswerMilliseconds = 300;

bool Offered() {
    const std::vector<uint32_t> supported = X11Connection::Property(
        X11Connection::Root(), "_NET_SUPPORTED", X11Connection::Atom("ATOM"));
    const uint32_t request = X11Connection::Atom("_NET_REQUEST_FRAME_EXTENTS");
    return request != 0 &&
           std::find(supported.begin(), supported.end(), request) != supported.end();
}

} // namespace

QMargins FrameEstimate::Of(const QWidget& window) {
    const auto id = static_cast<uint32_t>(window.internalWinId());
    if (id == 0 || X11Connection::Get() == nullptr || !Offered()) {
        return {};
    }
    const uint32_t cardinal = X11Connection::Atom("CARDINAL");
    X11Connection::SendToRoot(id, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const std::vector<uint32_t> extents =
            X11Connection::Property(id, "_NET_FRAME_EXTENTS", cardinal);
        if (extents.size() == 4) {
            // left, right, top, bottom, in the screen's pixels
            const qreal ratio = window.devicePixelRatioF();
            const auto scaled = [ratio](uint32_t pixels) {
                return static_cast<int>(std::lround(pixels / ratio));
            };
            return {scaled(extents[0]), scaled(extents[2]), scaled(extents[1]), scaled(extents[3])};
        }
        if (clock.elapsed() > AnswerMilliseconds) {
            return {};
        }
        QThread::msleep(2);
    }
}

} // namespace korvex
