#pragma once

#include <QObject>

class QWidget;

namespace korvex {

// Holds a window of fixed size at that size against every request. The
// size hints (minimum = maximum) keep most window managers from resizing
// it; some still carry out a pager's or a script's request
// (_NET_MOVERESIZE_WINDOW), and the window then asks for its own size back
// at once.
class FixedSize : public QObject {
    Q_OBJECT
public:
    explicit FixedSize(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();

    QWidget& window_;
    bool pending_ = false;
};

} // namespace korvex
