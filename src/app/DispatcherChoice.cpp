#include "app/DispatcherChoice.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvex {

void DispatcherChoice::Apply() {
    // Every step of a load or an extraction ends in an event pass, so the
    // dispatcher's cost per pass is paid a million times for a million
    // blocks. Qt's own Unix dispatcher makes a pass one ppoll() and a look at
    // the timers; the GLib one adds GLib's prepare, query, check and dispatch
    // rounds. Measured with the benchmark (korvex_bench --only load against
    // --only load --glib, median of 5 alternating runs, 4 cores): a load of
    // 1,000,000 blocks takes 1.29 s instead of 1.51 s, one of 4,000,000
    // blocks 5.0 s instead of 6.0 s; start-up showed no difference beyond the
    // noise. Nothing in the program needs the GLib loop: the file dialog is
    // Qt's own, not the GTK one.
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}

} // namespace korvex
