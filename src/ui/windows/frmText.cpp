#include "ui/windows/frmText.h"

#include "ui/desktop/FrameWatcher.h"
#include "ui/desktop/Placement.h"
#include "ui/desktop/Twips.h"
#include "ui/list/Icons.h"
#include "ui/text/TextView.h"
#include "ui/windows/Fonts.h"
#include "ui/windows/WindowAccessible.h"

#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>

namespace korvex {

frmText::frmText() : QWidget(nullptr, Qt::Window) {
    WindowAccessible::Install();
    setObjectName(QStringLiteral("frmText"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::Program());
    resize(Twips::Size(7695, 5655));

    // Read-only, unwrapped, both scroll bars always shown.
    txtText = new TextView(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setAccessibleName(QStringLiteral("Block text"));
    txtText->setFont(Fonts::CourierNew9());

    new FrameWatcher(*this, [this](const QMargins& frame) { FrameChanged(frame); });
    Form_Resize();
}

QSize frmText::MinimumOuterSize() {
    return Twips::Size(5000, 4000);
}

void frmText::SetText(const QString& caption, TextLines text) {
    txtText->SetText(std::move(text));
    setWindowTitle(caption);
}

void frmText::ShowOver(QWidget* owner) {
    if (!placed_) {
        placed_ = true;
        owner_ = owner;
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
}

void frmText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Resize();
}

void frmText::FrameChanged(const QMargins& frame) {
    // A minimum client size of the smallest outer size less the frame lets
    // the window manager stop a drag at the limit; Form_Resize sets a smaller
    // size back in any case.
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    setMinimumSize((MinimumOuterSize() - frameSize).expandedTo(QSize(1, 1)));
    // The first placement had to guess the frame from the owner's.
    if (!centredWithFrame_ && !frame.isNull() && owner_) {
        centredWithFrame_ = true;
        Placement::CentreOn(*this, Placement::OuterRect(*owner_), owner_);
    }
    Form_Resize();
}

void frmText::keyPressEvent(QKeyEvent* event) {
    // The text view passes on the keys it does not use.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void frmText::Form_Resize() {
    if (isMinimized()) {
        return;
    }
    const QSize minimum = MinimumOuterSize();
    const QMargins frameMargins = FrameWatcher::FrameOf(*this);
    const QSize frame(frameMargins.left() + frameMargins.right(),
                      frameMargins.top() + frameMargins.bottom());
    const QSize outer = size() + frame;
    if (!resizing_ && !isMaximized() && !isFullScreen() &&
        (outer.width() < minimum.width() || outer.height() < minimum.height())) {
        // Setting the size enters this handler again; that pass only places
        // the text box.
        resizing_ = true;
        resize(std::max(outer.width(), minimum.width()) - frame.width(),
               std::max(outer.height(), minimum.height()) - frame.height());
        resizing_ = false;
    }
    const int left = Twips::ToPixels(30);
    const int margins = Twips::ToPixels(45);
    txtText->setGeometry(left, left, std::max(0, width() - margins),
                         std::max(0, height() - margins));
}

} // namespace korvex
