#include "ui/windows/frmHex.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/desktop/Twips.h"
#include "ui/hex/HexView.h"
#include "ui/widgets/Fonts.h"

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
    resize(StartSize());
    Hold(txtHex);
}

void frmHex::SetSource(const QString& caption, std::unique_ptr<HexSource> source) {
    txtHex->SetSource(std::move(source));
    setWindowTitle(caption);
}

QSize frmHex::StartSize() const {
    const QSize text = Twips::Size(7695, 5655);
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

} // namespace korvex
