#pragma once

#include <QObject>

class QWidget;

namespace korvex {

// Centres a dialog on its owner by the outer frames of both, as the
// program's own windows are, every time it is shown: Qt centres a dialog's
// client area on the owner's, which puts a dialog with a title bar lower
// than the middle. Centred again once the window manager has put its frame
// around it. A dialog without an owner (the message at start, before any
// window) is centred on the screen's work area the same way, as the main
// window is. A child of the dialog.
class CentredOnOwner : public QObject {
    Q_OBJECT
public:
    explicit CentredOnOwner(QWidget& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Centre();

    QWidget& dialog_;
    bool framed_ = false;
};

} // namespace korvex
