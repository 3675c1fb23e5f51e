#pragma once

#include <QPointer>
#include <QWidget>

namespace korvex {

// Keeps the keyboard with the main window across an operation. When the main
// window was the active window as the operation began, it is made active
// again, shown normally and with its focus control, when the operation ends:
// however short the operation, whatever the window manager did with the
// progress window meanwhile (activated it after it was hidden again,
// minimised it together with the main window).
class ActiveWindowKeeper {
public:
    explicit ActiveWindowKeeper(QWidget& window);

    void Restore();

private:
    QPointer<QWidget> window_;
    bool wasActive_;
};

} // namespace korvex
