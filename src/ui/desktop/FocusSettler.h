#pragma once

#include <QObject>
#include <QTimer>

class QWidget;
class QWindow;

namespace korvex {

// For a second after an operation, brings Qt's keyboard focus back to the
// main window whenever the window system gives the keyboard to it while Qt
// has it with a hidden window (the progress window) or with none: focus
// events for a progress window that the window manager activated only after
// the operation had hidden it arrive late, and can leave it so. It never
// takes the keyboard from another program. Deletes itself.
class FocusSettler : public QObject {
    Q_OBJECT
public:
    explicit FocusSettler(QWidget& window);

private:
    void Check();

    QWidget& window_;
    QTimer ticks_;
    int left_;
};

} // namespace korvex
