#include "ui/windows/frmHex.h"

#include "ui/desktop/FrameWatcher.h"
#include "ui/desktop/Placement.h"
#include "ui/desktop/Twips.h"
#include "ui/hex/HexView.h"
#include "ui/list/Icons.h"
#include "ui/windows/Fonts.h"
#include "ui/windows/frmText.h"

#include "archive/HexLines.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>

namespace korvex {

const QString frmHex::GoToTitle = QStringLiteral("Go to offset");

frmHex::frmHex() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("frmHex"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::Program());

    txtHex = new HexView(this);
    txtHex->setObjectName(QStringLiteral("txtHex"));
    txtHex->setAccessibleName(QStringLiteral("Block bytes"));
    txtHex->setFont(Fonts::CourierNew9());
    resize(StartSize());

    new FrameWatcher(*this, [this](const QMargins& frame) { FrameChanged(frame); });
    Form_Resize();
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

void frmHex::FitScreen(const QMargins& frame) {
    QScreen* screen = owner_ ? owner_->screen() : this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    if (width() > room.width() || height() > room.height()) {
        resize(std::max(std::min(width(), room.width()), minimumWidth()),
               std::max(std::min(height(), room.height()), minimumHeight()));
    }
}

void frmHex::ShowOver(QWidget* owner) {
    if (!placed_) {
        placed_ = true;
        owner_ = owner;
        // As the owner's frame suggests until this window has its own.
        FitScreen(owner != nullptr ? FrameWatcher::FrameOf(*owner) : QMargins());
        if (owner != nullptr) {
            Placement::CentreOn(*this, Placement::OuterRect(*owner), owner);
        }
    }
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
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

void frmHex::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Resize();
}

void frmHex::FrameChanged(const QMargins& frame) {
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    setMinimumSize((frmText::MinimumOuterSize() - frameSize).expandedTo(QSize(1, 1)));
    if (!centredWithFrame_ && !frame.isNull() && owner_) {
        centredWithFrame_ = true;
        FitScreen(frame);
        Placement::CentreOn(*this, Placement::OuterRect(*owner_), owner_);
    }
    Form_Resize();
}

void frmHex::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        AskGoTo();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmHex::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmHex::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void frmHex::Form_Resize() {
    if (isMinimized()) {
        return;
    }
    const QSize minimum = frmText::MinimumOuterSize();
    const QMargins frameMargins = FrameWatcher::FrameOf(*this);
    const QSize frame(frameMargins.left() + frameMargins.right(),
                      frameMargins.top() + frameMargins.bottom());
    const QSize outer = size() + frame;
    if (!resizing_ && !isMaximized() && !isFullScreen() &&
        (outer.width() < minimum.width() || outer.height() < minimum.height())) {
        resizing_ = true;
        resize(std::max(outer.width(), minimum.width()) - frame.width(),
               std::max(outer.height(), minimum.height()) - frame.height());
        resizing_ = false;
    }
    const int left = Twips::ToPixels(30);
    const int margins = Twips::ToPixels(45);
    txtHex->setGeometry(left, left, std::max(0, width() - margins),
                        std::max(0, height() - margins));
}

} // namespace korvex
