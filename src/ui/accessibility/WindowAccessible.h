#pragma once

#include <QAccessibleWidget>

namespace korvex {

// The program's own top-level windows for assistive technology: the main
// window and the text and hex viewers as frames, the progress window,
// "Find block" and "Find in blocks" as dialogs. Qt
// gives a plain widget window the role of a client area ("filler").
class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, QAccessible::Role role);

    // Makes Qt use this for frmMain, frmText, frmHex, frmPreview, frmProcess,
    // frmFind and frmFindInBlocks;
    // once is enough.
    static void Install();
};

} // namespace korvex
