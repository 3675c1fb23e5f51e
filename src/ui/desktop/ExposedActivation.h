#pragma once

#include <QObject>

class QWidget;

namespace korvex {

// Activates a window once the window manager has put it on screen, not
// before: an activation asked for earlier is carried out by Qt whenever the
// window is mapped, even after the window has been hidden again, and then
// leaves Qt's keyboard focus with a window that is gone.
class ExposedActivation : public QObject {
    Q_OBJECT
public:
    explicit ExposedActivation(QWidget& window);

    // Activates the window now if it is on screen since it was last shown,
    // else once it is. Hiding the window drops the request.
    void Request();

private:
    void ActivateIfDue();

    QWidget& window_;
    bool pending_ = false;
};

} // namespace korvex
