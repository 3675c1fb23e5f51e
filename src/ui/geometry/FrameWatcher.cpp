#include "ui/geometry/FrameWatcher.h"

#include "ui/x11/WindowWatcher.h"

#include <QWidget>

namespace korvex {

FrameWatcher::FrameWatcher(QWidget& window, std::function<void(const QMargins&)> changed)
    : QObject(&window) {
    connect(&WindowWatcher::Of(window), &WindowWatcher::FrameChanged, this, std::move(changed));
}

QMargins FrameWatcher::FrameOf(const QWidget& window) {
    return WindowWatcher::FrameOf(window);
}

} // namespace korvex
