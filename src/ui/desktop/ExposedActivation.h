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
    // else once it is.
    void Request();
    // The window is being hidden: no activation is due any more, and what Qt
    // says of its exposure is old news until the next expose.
    void Cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActivateIfDue();

    QWidget& window_;
    bool pending_ = false;
    bool onScreen_ = false;
    bool watching_ = false;
};

} // namespace korvex
