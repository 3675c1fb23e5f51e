#pragma once

#include <QString>

class QObject;

namespace korvex {

// Tells a screen reader to speak a text that appeared somewhere other than
// where the keyboard is (a new log entry while the block list has the
// focus), without moving the focus. A screen reader hears of text inserted
// into the log, but speaks it only when the log has the keyboard; an
// announcement is spoken either way, after what it is saying now ("polite").
//
// Qt 6.8 has an event for it. Before that, the announcement goes out as
// the AT-SPI signal a screen reader listens for, on the connection of Qt's
// own accessibility bridge and from the announcing object's path, so it
// arrives as an event of this program's object. Without an accessibility
// bus (no screen reader ever asked), nothing is sent.
class ScreenReaderAnnouncement {
public:
    static void Announce(QObject& source, const QString& text);
};

} // namespace korvex
