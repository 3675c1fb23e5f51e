/*
 * An event filter on one widget that remembers whether a paint event has arrived since
 * construction or the last Reset().
 */
#pragma once

#include <QObject>

class QWidget;

namespace korvex::bench {

// Notes when a widget paints.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& widget);
    ~PaintWatch() override;

    void Reset() { painted_ = false; }
    bool Painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Must outlive this object, whose destructor removes the filter from it.
    QWidget& widget_;
    bool painted_ = false;
};

} // namespace korvex::bench
