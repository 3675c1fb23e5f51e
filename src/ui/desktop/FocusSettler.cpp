#include "ui/desktop/FocusSettler.h"

#include "ui/desktop/X11Focus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef KORVEX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace korvex {

namespace {

constexpr int Lifetime = 1000; // milliseconds

} // namespace

FocusSettler::FocusSettler(QWidget& window) : QObject(&window), window_(window) {
    end_.setSingleShot(true);
    connect(&end_, &QTimer::timeout, this, &QObject::deleteLater);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusSettler::Check);
    QCoreApplication::instance()->installNativeEventFilter(this);
    end_.start(Lifetime);
    Check();
}

FocusSettler::~FocusSettler() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
    }
}

bool FocusSettler::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef KORVEX_HAVE_XCB
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN &&
            reinterpret_cast<const xcb_focus_in_event_t*>(event)->event ==
                static_cast<xcb_window_t>(window_.winId())) {
            // Once Qt has handled the event itself.
            QMetaObject::invokeMethod(this, &FocusSettler::Check, Qt::QueuedConnection);
        }
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}

void FocusSettler::Check() {
    if (!window_.isVisible()) {
        end_.stop();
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
