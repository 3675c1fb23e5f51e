#include "ui/desktop/StartActivation.h"

#include "ui/x11/WindowWatcher.h"
#include "ui/x11/X11Focus.h"

#include <QApplication>
#include <QWidget>

namespace korvex {

StartActivation::StartActivation(QWidget& window, std::function<bool()> wanted)
    : QObject(&window), window_(window), wanted_(std::move(wanted)) {
    connect(&WindowWatcher::Of(window_), &WindowWatcher::Exposed, this, &StartActivation::OnScreen);
}

void StartActivation::OnScreen() {
    if (done_) {
        return;
    }
    done_ = true;
    // Another window of the program that is active has the keyboard for a
    // reason (the progress window of a load started at once).
    const QWidget* active = QApplication::activeWindow();
    if (!window_.isVisible() || (active != nullptr && active != &window_) ||
        X11Focus::Holds(window_) || (wanted_ && !wanted_())) {
        return;
    }
    window_.activateWindow();
}

} // namespace korvex
