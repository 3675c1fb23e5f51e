#pragma once

#include "TextLines.h"

#include <QWidget>

namespace korvex {

class TextView;

// The text viewer: a read-only, unwrapped text box with both scroll bars that
// follows the window's size, keeping a margin of 30 twips left and top and 15
// right and bottom. The window is at least 5000 x 4000 twips outside.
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
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Resize();

    bool placed_ = false;
    bool resizing_ = false;
};

} // namespace korvex
