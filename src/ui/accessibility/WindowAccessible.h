#pragma once

#include <QAccessibleWidget>

namespace korvex {

// The program's own top-level windows for assistive technology: the main
// window and the viewer as frames, the progress window as a dialog. Qt
// gives a plain widget window the role of a client area ("filler").
class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, QAccessible::Role role);

    // Makes Qt use this for frmMain, frmText and frmProcess; once is enough.
    static void Install();
};

} // namespace korvex
