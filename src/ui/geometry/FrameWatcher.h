#pragma once

#include <QMargins>
#include <QObject>

#include <functional>

class QWidget;

namespace korvex {

// Tells a top-level window when the frame that the window manager draws
// around it becomes known or changes. Until the window manager has taken the
// window on, Qt knows no frame; what was placed or limited by the outer size
// before then has to be done again with the real one.
class FrameWatcher : public QObject {
    Q_OBJECT
public:
    FrameWatcher(QWidget& window, std::function<void(const QMargins&)> changed);

    // The frame as the window system reports it now (none before the window
    // is created).
    static QMargins FrameOf(const QWidget& window);
};

} // namespace korvex
