#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

class QWidget;

namespace korvex {

// For a second after an operation, brings Qt's keyboard focus back to the
// main window whenever the window system gives the keyboard to it while Qt
// has it with a hidden window (the progress window) or with none: focus
// events for a progress window that the window manager activated only after
// the operation had hidden it arrive late, and can leave it so. It looks
// when it starts, at every X focus event for the window and whenever Qt's
// focus window changes; it never takes the keyboard from another program.
// Deletes itself.
class FocusSettler : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit FocusSettler(QWidget& window);
    ~FocusSettler() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Check();

    QWidget& window_;
    QTimer end_;
};

} // namespace korvex
