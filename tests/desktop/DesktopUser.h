#pragma once

#include "XServer.h"

#include <QMetaObject>
#include <QPoint>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>

class QCoreApplication;
class QWidget;

namespace korvex::test {

// The user at the keyboard: runs a test's script on a thread of its own, so
// that it can go on typing while the program sits in a modal dialog or in a
// running operation. It has its own connection to the X server for input and
// window state, and reads Qt's state on the program's thread.
class DesktopUser {
public:
    explicit DesktopUser(std::atomic<bool>& aborted);

    // Runs f on the program's thread and returns its result.
    template <typename F>
    auto Gui(F&& f) -> std::invoke_result_t<F> {
        using Result = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<Result>) {
            Invoke([&] { f(); });
        } else {
            Result result{};
            Invoke([&] { result = f(); });
            return result;
        }
    }

    // Polls the condition (on this thread) every 10 ms until it holds. On
    // time-out records the failure with what and the focus report.
    bool Until(const std::function<bool()>& condition, const QString& what,
               int milliseconds = 5000);
    // The same for a condition on Qt's state, evaluated on the program's thread.
    bool UntilGui(const std::function<bool()>& condition, const QString& what,
                  int milliseconds = 5000);
    // Where a point of a widget (in its own coordinates) is on the screen,
    // once the pointer would reach the widget there: its window is where Qt
    // believes it is, so that a point from Qt's geometry is right, and no
    // other window covers the point. First the window manager handles what
    // it has been sent: a progress window shown and hidden at once by a
    // short operation may otherwise still be mapped and framed by a busy
    // window manager (mutter) after it has gone, over the point, and the
    // pointer there reaches that frame. Empty, with the failure recorded,
    // after 3 s.
    std::optional<QPoint> Aim(const QWidget* widget, QPoint local, const QString& what);
    // Records a failure, in front of any recorded before; returns false.
    bool Fail(const QString& what);
    void Pause(int milliseconds);

    // The active window, the focus widget and the X input focus.
    QString FocusReport();

    XServer x;
    QString failure;

private:
    void Invoke(const std::function<void()>& f);

    std::atomic<bool>& aborted_;
};

} // namespace korvex::test
