#include "ui/desktop/FocusSettler.h"

#include "ui/x11/WindowWatcher.h"
#include "ui/x11/X11Focus.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace korvex {

namespace {

constexpr qint64 Span = 1000; // milliseconds after an operation

} // namespace

FocusSettler::FocusSettler(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("FocusSettler"));
    // Queued: Qt's own handling of the change is through by then.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusSettler::Check,
            Qt::QueuedConnection);
    connect(&WindowWatcher::Of(window), &WindowWatcher::FocusIn, this, &FocusSettler::Check);
}

FocusSettler& FocusSettler::Of(QWidget& window) {
    auto* settler =
        window.findChild<FocusSettler*>(QStringLiteral("FocusSettler"), Qt::FindDirectChildrenOnly);
    if (settler == nullptr) {
        settler = new FocusSettler(window);
    }
    settler->since_.start();
    settler->Check();
    return *settler;
}

void FocusSettler::Check() {
    if (!since_.isValid() || since_.elapsed() > Span || !window_.isVisible()) {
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
