#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace korvex {

// For a second after an operation, brings Qt's keyboard focus back to the
// main window whenever the window system gives the keyboard to it while Qt
// has it with a hidden window (the progress window) or with none: focus
// events for a progress window that the window manager activated only after
// the operation had hidden it arrive late, and can leave it so. It looks
// when asked, at every X focus event for the window and whenever Qt's focus
// window changes, not by polling; it never takes the keyboard from another
// program. One per window.
class FocusSettler : public QObject {
    Q_OBJECT
public:
    // The window's settler, made on first use; looks at once and for the
    // next second.
    static FocusSettler& Of(QWidget& window);

    void Check();

private:
    explicit FocusSettler(QWidget& window);

    QWidget& window_;
    QElapsedTimer since_;
};

} // namespace korvex
