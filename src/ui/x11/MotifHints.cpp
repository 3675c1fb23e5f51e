#include "ui/x11/MotifHints.h"

#include "ui/x11/WindowWatcher.h"
#include "ui/x11/X11Connection.h"

#include <QWidget>

namespace korvex {

namespace {

constexpr uint32_t HasFunctions = 1u << 0;
constexpr uint32_t HasDecorations = 1u << 1;

const char* const Property = "_MOTIF_WM_HINTS";

} // namespace

MotifHints::MotifHints(QWidget& window, uint32_t functions, uint32_t decorations)
    : QObject(&window), window_(window), functions_(functions), decorations_(decorations) {
    // Qt writes its own hints when it creates the window and whenever its
    // flags change; the showing comes after both.
    connect(&WindowWatcher::Of(window_), &WindowWatcher::AboutToMap, this, &MotifHints::Set);
}

void MotifHints::Set() {
    if (X11Connection::Get() == nullptr) {
        return;
    }
    const uint32_t type = X11Connection::Atom(Property);
    // flags, functions, decorations, input mode, status
    X11Connection::SetProperty(static_cast<uint32_t>(window_.winId()), Property, type,
                               {HasFunctions | HasDecorations, functions_, decorations_, 0, 0});
}

} // namespace korvex
