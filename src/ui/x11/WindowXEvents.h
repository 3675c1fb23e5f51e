#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QWidget;

namespace korvex {

// The X server's events, to a helper of one top-level window: the filter is
// on the application while the helper lives, and events come through only
// once the window has its X window. On other window systems none come. The
// helper is a child of the window.
class WindowXEvents : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    ~WindowXEvents() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) final;

protected:
    explicit WindowXEvents(QWidget& window);

    // An event of the X server (an xcb_generic_event_t), with the id of the
    // window's X window; true keeps the event from Qt.
    virtual bool XEvent(void* event, std::uint32_t window) = 0;

    QWidget& window_;
};

} // namespace korvex
