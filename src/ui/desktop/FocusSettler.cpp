#include "ui/desktop/FocusSettler.h"

#include "ui/desktop/X11Focus.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace korvex {

namespace {

constexpr int Interval = 50; // milliseconds
constexpr int Checks = 20;   // a second in all

} // namespace

FocusSettler::FocusSettler(QWidget& window) : QObject(&window), window_(window), left_(Checks) {
    connect(&ticks_, &QTimer::timeout, this, &FocusSettler::Check);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusSettler::Check);
    ticks_.start(Interval);
    Check();
}

void FocusSettler::Check() {
    if (--left_ < 0 || !window_.isVisible()) {
        ticks_.stop();
        deleteLater();
        return;
    }
    // Only a focus with a hidden window or with none is wrong: another shown
    // window of the program (the viewer, a dialog) may take it meanwhile.
    const QWindow* focus = QGuiApplication::focusWindow();
    if ((focus == nullptr || !focus->isVisible()) && X11Focus::Holds(window_)) {
        X11Focus::Announce(window_);
    }
}

} // namespace korvex
