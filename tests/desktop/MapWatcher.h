#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>
#include <map>
#include <memory>

namespace korvex::test {

class XServer;

// Where the program's windows are on the screen at the moment the server
// maps them: the place a user first sees a window at, before anything moves
// it. Watches the program's own X events while it lives; read it on the
// program's thread.
class MapWatcher : public QAbstractNativeEventFilter {
public:
    MapWatcher();
    ~MapWatcher() override;
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    // The client area in root coordinates at the window's last map; an
    // empty rectangle when it has not been mapped while watched.
    QRect AtMap(uintptr_t window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::unique_ptr<XServer> x_;
    std::map<uintptr_t, QRect> mapped_;
};

} // namespace korvex::test
