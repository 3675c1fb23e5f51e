#include "MapWatcher.h"

#include "XServer.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace korvex::test {

MapWatcher::MapWatcher() : x_(std::make_unique<XServer>()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

MapWatcher::~MapWatcher() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

QRect MapWatcher::AtMap(uintptr_t window) const {
    const auto found = mapped_.find(window);
    return found != mapped_.end() ? found->second : QRect();
}

bool MapWatcher::nativeEventFilter(const QByteArray& eventType, void* message,
                                   qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        // Asked at once, before the program has handled anything that
        // follows the map: what the server shows now.
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        mapped_[map->window] = x_->ClientRect(map->window);
    }
    return false;
}

} // namespace korvex::test
