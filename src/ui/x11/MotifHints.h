#pragma once

#include <QObject>

#include <cstdint>

class QWidget;

namespace korvex {

// The Motif window-manager hints (_MOTIF_WM_HINTS) of a window, set before
// each showing: which functions the window manager offers on it and which
// decorations it draws. Qt sets the decorations of a window with a title
// but no title-bar buttons and leaves the functions at "all", so a window
// manager that takes its buttons from the functions (openbox) draws
// minimise, maximise and close anyway; both are given here. On other window
// systems this does nothing.
class MotifHints : public QObject {
    Q_OBJECT
public:
    // The bits of the two fields, as the Motif hints define them.
    enum Function : uint32_t {
        FunctionResize = 1u << 1,
        FunctionMove = 1u << 2,
        FunctionMinimize = 1u << 3,
        FunctionMaximize = 1u << 4,
        FunctionClose = 1u << 5,
    };
    enum Decoration : uint32_t {
        DecorationBorder = 1u << 1,
        DecorationResizeHandle = 1u << 2,
        DecorationTitle = 1u << 3,
        DecorationMenu = 1u << 4,
        DecorationMinimize = 1u << 5,
        DecorationMaximize = 1u << 6,
    };

    MotifHints(QWidget& window, uint32_t functions, uint32_t decorations);

private:
    void Set();

    QWidget& window_;
    uint32_t functions_;
    uint32_t decorations_;
};

} // namespace korvex
