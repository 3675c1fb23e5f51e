/*
 * Shows one block's bytes in a HexView and lets the user go to an offset or find text or bytes in
 * it. A new source goes straight to the view, which the search later asks for it back. FindInView
 * turns the find bar's text into a string of bytes, has the source look for it and selects the
 * bytes found. found_ carries the last hit from one search to the next, so it has to be reset
 * whenever the source changes.
 */
#include "ui/windows/frmHex.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/geometry/Twips.h"
#include "ui/hex/HexView.h"
#include "ui/text/TextCodec.h"
#include "ui/widgets/FindBar.h"
#include "ui/widgets/Fonts.h"

#include "operations/search/SearchPattern.h"
#include "operations/search/TextForms.h"

#include "viewing/HexLines.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>

namespace korvex {

const QString frmHex::GoToTitle = QStringLiteral("Go to offset");

frmHex::frmHex() : ViewerWindow(ScreenFit::WithinScreen) {
    WindowAccessible::Install();
    setObjectName(QStringLiteral("frmHex"));

    txtHex = new HexView(this);
    txtHex->setObjectName(QStringLiteral("txtHex"));
    txtHex->setAccessibleName(QStringLiteral("Block bytes"));
    txtHex->setFont(Fonts::CourierNew9());
    // StartSize asks txtHex for the width of a line, so the view is made and given its font before
    // this.
    resize(StartSize());
    Hold(txtHex);
    HoldFindBar(new FindBar(true, this));
}

void frmHex::SetSource(const QString& caption, std::unique_ptr<HexSource> source) {
    txtHex->SetSource(std::move(source));
    // An offset in the former block means nothing in the new one.
    found_ = -1;
    setWindowTitle(caption);
}

QSize frmHex::StartSize() const {
    const QSize text = Twips::Size(7695, 5655);
    // The left and right margins together, 30 + 15 twips.
    const int margins = Twips::ToPixels(45);
    return {std::max(text.width(), txtHex->WholeLineWidth() + margins), text.height()};
}

void frmHex::ShowOver(QWidget* owner) {
    ViewerWindow::ShowOver(owner);
    txtHex->setFocus();
}

void frmHex::AskGoTo() {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(this, GoToTitle, QStringLiteral("Offset (hex with 0x, or decimal):"),
                              QLineEdit::Normal, QString(), &accepted);
    if (!accepted) {
        return;
    }
    int64_t offset = 0;
    // A text that does not parse never reaches GoToOffset.
    if (!HexLines::ParseOffset(text.toStdString(), offset) || !txtHex->GoToOffset(offset)) {
        QApplication::beep();
    }
}

void frmHex::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        AskGoTo();
        return;
    }
    ViewerWindow::keyPressEvent(event);
}

QString frmHex::FindInView(const FindBar& bar, bool backwards) {
    std::string needle;
    if (bar.HexBytes()) {
        // Text that parses to no bytes at all is refused too, as there would be nothing to look
        // for.
        if (!SearchPattern::ParseHex(bar.Text().toStdString(), needle) || needle.empty()) {
            QApplication::beep();
            return QStringLiteral("Not hex bytes");
        }
    } else if (!TextForms::Encode(TextCodec::Characters(bar.Text()), SearchEncoding::Cp1252,
                                  needle)) {
        needle = bar.Text().toStdString();
    }
    HexSource* source = txtHex->Source();
    if (source == nullptr) {
        return FindBar::NotFound;
    }
    // Past the occurrence found last while its line is current, else from
    // the current line.
    const int64_t line = txtHex->CurrentLine();
    const bool onFound = found_ >= 0 && found_ / HexLines::BytesPerLine == line;
    const int64_t from =
        onFound ? (backwards ? found_ : found_ + 1) : line * HexLines::BytesPerLine;
    const FixedFinder finder(needle);
    const ByteFind::Outcome found = source->Find(
        finder, from, backwards ? ByteFind::Direction::Backward : ByteFind::Direction::Forward);
    if (found.result == ByteFind::Result::Failed) {
        // Sent through the view's own signal, so whoever listens for its read failures hears of
        // this one too.
        emit txtHex->ReadFailed(QString::fromStdString(found.error));
        return QStringLiteral("Read failed");
    }
    if (found.result != ByteFind::Result::Found) {
        return FindBar::NotFound;
    }
    found_ = found.offset;
    // The length is that of the encoded bytes, which can differ from the number of characters
    // typed.
    txtHex->SelectBytes(found.offset, static_cast<int64_t>(needle.size()));
    if (!found.wrapped) {
        return {};
    }
    return backwards ? QStringLiteral("Went on from the end")
                     : QStringLiteral("Went on from the start");
}

} // namespace korvex
