/*
 * Ties a helper to the application's native event stream for as long as it lives, and passes X
 * events on to XEvent with the window's id.
 */
#include "ui/x11/WindowXEvents.h"

#include <QCoreApplication>
#include <QWidget>

namespace korvex {

WindowXEvents::WindowXEvents(QWidget& window) : QObject(&window), window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowXEvents::~WindowXEvents() {
    // The application object may already be gone at this point.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
    }
}

bool WindowXEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef KORVEX_HAVE_XCB
    // Tested before winId(), which would otherwise create the native window as a side effect.
    if (eventType != "xcb_generic_event_t" || !window_.testAttribute(Qt::WA_WState_Created)) {
        return false;
    }
    return XEvent(message, static_cast<std::uint32_t>(window_.winId()));
#else
    (void)eventType;
    (void)message;
    return false;
#endif
}

} // namespace korvex
