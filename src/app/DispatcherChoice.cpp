#include "DispatcherChoice.h"

#include <QByteArray>
#include <QtGlobal>

namespace korvex {

void DispatcherChoice::Apply() {
    // FIGURES
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}

} // namespace korvex
