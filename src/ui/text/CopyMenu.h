#pragma once

#include <QPoint>

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace korvex {

// The right-click menu of a read-only view: "Copy" (only with a selection)
// and "Select All", with their keys shown, and below a separator the view's
// choices of one of several (the text viewer's encodings), the current one
// checked. The viewer's text and the hex view share it; the view says what
// the commands do.
class CopyMenu {
public:
    struct Choice {
        QString text;
        bool checked = false;
        std::function<void()> chosen;
    };
    struct Commands {
        std::function<bool()> hasSelection;
        std::function<void()> copy;
        std::function<void()> selectAll;
        std::vector<Choice> choices = {};
    };

    // Opens the menu at a global position without waiting for it; it is a
    // child of the view, named "CopyMenu", and deletes itself when closed.
    static void Popup(QWidget& view, const QPoint& globalPosition, const Commands& commands);
};

} // namespace korvex
