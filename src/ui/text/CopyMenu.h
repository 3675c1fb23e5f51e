#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace korvex {

// The right-click menu of a read-only view: "Copy" (only with a selection)
// and "Select All", with their keys shown. The viewer's text and the hex
// view share it; the view says what the two commands do.
class CopyMenu {
public:
    struct Commands {
        std::function<bool()> hasSelection;
        std::function<void()> copy;
        std::function<void()> selectAll;
    };

    // Opens the menu at a global position without waiting for it; it is a
    // child of the view, named "CopyMenu", and deletes itself when closed.
    static void Popup(QWidget& view, const QPoint& globalPosition, const Commands& commands);
};

} // namespace korvex
