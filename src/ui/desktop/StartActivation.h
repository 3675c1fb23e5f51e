#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace korvex {

// Asks for a window to be activated the first time it is on screen, when
// it does not have the keyboard by then and the owner still wants it to
// (not when another window of the program has taken over meanwhile). A
// window manager puts a new window in front with the keyboard as a rule,
// but xfwm4 under load now and then leaves the keyboard on its own window
// instead; the request asks it once more.
class StartActivation : public QObject {
    Q_OBJECT
public:
    StartActivation(QWidget& window, std::function<bool()> wanted);

private:
    void OnScreen();

    QWidget& window_;
    std::function<bool()> wanted_;
    bool done_ = false;
};

} // namespace korvex
