#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace korvex {

// Lets a widget repaint at most about 30 times a second: a change soon after
// the last paint is drawn once the interval has passed, together with every
// change made meanwhile.
class RepaintThrottle : public QObject {
    Q_OBJECT
public:
    static constexpr int Interval = 33; // milliseconds

    explicit RepaintThrottle(QWidget& widget);

    // The widget's content changed.
    void Changed();
    // The widget is painting now.
    void Painted() { sincePaint_.start(); }

private:
    QWidget& widget_;
    QElapsedTimer sincePaint_;
    QTimer pending_;
};

} // namespace korvex
