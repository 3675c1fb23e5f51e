#include "ui/x11/TaskBarHint.h"

#include "ui/x11/WindowWatcher.h"
#include "ui/x11/X11Connection.h"

#include <QWidget>

#include <algorithm>

namespace korvex {

namespace {

constexpr uint32_t AtomType = 4; // XA_ATOM

const char* const State = "_NET_WM_STATE";

} // namespace

TaskBarHint::TaskBarHint(QWidget& window) : QObject(&window), window_(window) {
    WindowWatcher& watcher = WindowWatcher::Of(window_);
    connect(&watcher, &WindowWatcher::AboutToMap, this, &TaskBarHint::SetBeforeShowing);
    connect(&watcher, &WindowWatcher::Exposed, this, &TaskBarHint::AskWhenShown);
}

// Before the window is mapped: the states are the window's own property,
// which Qt keeps when it adds its own states at the showing.
void TaskBarHint::SetBeforeShowing() {
    if (X11Connection::Get() == nullptr) {
        return;
    }
    const auto window = static_cast<uint32_t>(window_.winId());
    std::vector<uint32_t> states = X11Connection::Property(window, State, AtomType);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const uint32_t atom = X11Connection::Atom(name);
        if (std::find(states.begin(), states.end(), atom) == states.end()) {
            states.push_back(atom);
        }
    }
    X11Connection::SetProperty(window, State, AtomType, states);
}

// On screen: the window manager owns the states; it is asked.
void TaskBarHint::AskWhenShown() {
    if (X11Connection::Get() == nullptr) {
        return;
    }
    const auto window = static_cast<uint32_t>(window_.winId());
    const std::vector<uint32_t> states = X11Connection::Property(window, State, AtomType);
    const uint32_t skipTaskBar = X11Connection::Atom("_NET_WM_STATE_SKIP_TASKBAR");
    if (std::find(states.begin(), states.end(), skipTaskBar) != states.end()) {
        return;
    }
    X11Connection::SendToRoot(window, State,
                              {1 /* add */, skipTaskBar,
                               X11Connection::Atom("_NET_WM_STATE_SKIP_PAGER"),
                               1 /* from an application */, 0});
}

} // namespace korvex
