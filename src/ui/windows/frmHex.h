#pragma once

#include "ui/windows/ViewerWindow.h"
#include "viewing/HexSource.h"

#include <memory>

namespace korvex {

class HexView;

// The hex viewer: one block's bytes as `hexdump -C` lines in a read-only
// view (a horizontal scroll bar only when narrower than a line) that
// follows the window's size, with the text
// viewer's margins (30 twips left and top, 15 right and bottom) and its
// smallest outer size (5000 x 4000 twips, frame included). It starts as
// high as the text viewer and wide enough for a whole line beside the
// scroll bar, within the screen. Escape closes it; Ctrl+G asks for an offset
// and goes to its line; Ctrl+F finds text (as Windows-1252 where it can
// be, else as UTF-8) or hex bytes (ViewerWindow), the lines of the
// occurrence selected.
class frmHex : public ViewerWindow {
    Q_OBJECT
public:
    static const QString GoToTitle;

    frmHex();

    // Replaces the block shown, from its first line, and the caption.
    void SetSource(const QString& caption, std::unique_ptr<HexSource> source);
    // The client size it starts at: the text viewer's, widened to show a
    // whole line beside the vertical scroll bar.
    QSize StartSize() const;
    // Shows the window, centred on owner the first time, and no larger
    // than owner's screen; the view has the focus.
    void ShowOver(QWidget* owner);
    // Asks for an offset (hex with 0x, or decimal) and goes there; a text
    // that is no offset of the block beeps.
    void AskGoTo();

    HexView* txtHex;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QString FindInView(const FindBar& bar, bool backwards) override;

private:
    // The offset of the occurrence found last, while its line is current;
    // -1 before any.
    int64_t found_ = -1;
};

} // namespace korvex
