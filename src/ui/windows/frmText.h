#pragma once

#include "ui/windows/ViewerWindow.h"
#include "viewing/TextLines.h"

namespace korvex {

class TextView;

// The text viewer: a read-only, unwrapped text box with both scroll bars that
// follows the window's size, keeping a margin of 30 twips left and top and 15
// right and bottom. The window is at least 5000 x 4000 twips outside, frame
// included, and Escape closes it. Ctrl+F finds text in the viewer's
// encoding (ViewerWindow), case as typed.
class frmText : public ViewerWindow {
    Q_OBJECT
public:
    frmText();

    // Replaces the text, shown from its beginning in TextView's opening
    // encoding, and the caption.
    void SetText(const QString& caption, TextLines text);

    TextView* txtText;

protected:
    QString FindInView(const FindBar& bar, bool backwards) override;
};

} // namespace korvex
