#pragma once

#include "archive/TextLines.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace korvex {

class TextView;

// The text viewer: a read-only, unwrapped text box with both scroll bars that
// follows the window's size, keeping a margin of 30 twips left and top and 15
// right and bottom. The window is at least 5000 x 4000 twips outside, frame
// included, and Escape closes it.
class frmText : public QWidget {
    Q_OBJECT
public:
    frmText();

    // Replaces the text, shown from its beginning, and the caption.
    void SetText(const QString& caption, TextLines text);
    // Shows the window, centred on owner the first time.
    void ShowOver(QWidget* owner);

    // The smallest outer size, in pixels.
    static QSize MinimumOuterSize();

    TextView* txtText;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Resize();
    // The window manager's frame became known or changed.
    void FrameChanged(const QMargins& frame);

    QPointer<QWidget> owner_;
    bool placed_ = false;
    bool centredWithFrame_ = false;
    bool resizing_ = false;
};

} // namespace korvex
