#pragma once

#include <QWidget>

namespace korvex {

class RepaintThrottle;

// A flat progress bar whose value is a single-precision number. Setting the
// value takes effect at once; the bar repaints at most about 30 times a
// second, so an operation reporting thousands of steps a second spends its
// time on the work rather than on drawing.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // A value outside the range is refused and the bar keeps its value.
    void setValue(float value);
    float value() const { return value_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimum_ = 0;
    int maximum_ = 100;
    float value_ = 0.0F;
    RepaintThrottle* throttle_;
};

} // namespace korvex
