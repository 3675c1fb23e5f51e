/*
 * Lays out a top-level window around one view and an optional find bar, and keeps its outer size
 * from falling below a minimum. Showing, resizing, a state or frame change, and the bar opening or
 * closing lead to Form_Resize, which corrects the size first and then places bar and view. Find
 * requests from the shortcuts and from the bar meet in FindAgain, which leaves the search to the
 * subclass through FindInView. The first ShowOver remembers the owner, because the placement is
 * repeated once the real frame is known.
 */
#include "ui/windows/ViewerWindow.h"

#include "ui/geometry/FrameWatcher.h"
#include "ui/geometry/Placement.h"
#include "ui/geometry/Twips.h"
#include "ui/list/Icons.h"
#include "ui/widgets/FindBar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace korvex {

ViewerWindow::ViewerWindow(ScreenFit fit) : QWidget(nullptr, Qt::Window), fit_(fit) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::Program());
}

void ViewerWindow::Hold(QWidget* view) {
    view_ = view;
    new FrameWatcher(*this, [this](const QMargins& frame) { FrameChanged(frame); });
    Form_Resize();
}

void ViewerWindow::HoldFindBar(FindBar* bar) {
    findBar_ = bar;
    auto* open = new QShortcut(QKeySequence::Find, this);
    connect(open, &QShortcut::activated, this, &ViewerWindow::ShowFindBar);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { FindAgain(false); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previous, &QShortcut::activated, this, [this] { FindAgain(true); });
    connect(bar, &FindBar::FindRequested, this, &ViewerWindow::FindAgain);
    // The view takes back the bar's height and the keyboard. view_ is used unchecked, so Hold must
    // have run before the bar can close.
    connect(bar, &FindBar::Closed, this, [this] {
        Form_Resize();
        view_->setFocus();
    });
}

QString ViewerWindow::FindInView(const FindBar&, bool) {
    return {};
}

void ViewerWindow::ShowFindBar() {
    if (findBar_ == nullptr) {
        return;
    }
    findBar_->Open();
    Form_Resize();
}

void ViewerWindow::FindAgain(bool backwards) {
    if (findBar_ == nullptr) {
        return;
    }
    if (findBar_->Text().isEmpty()) {
        ShowFindBar();
        return;
    }
    if (findBar_->isHidden()) {
        // The outcome is said where it is seen.
        findBar_->show();
        Form_Resize();
    }
    // The search comes after the layout, so the view has already given up the bar's height when
    // the subclass brings the match into sight.
    findBar_->ShowStatus(FindInView(*findBar_, backwards));
}

QSize ViewerWindow::MinimumOuterSize() {
    return Twips::Size(5000, 4000);
}

void ViewerWindow::FitScreen(const QMargins& frame) {
    if (fit_ != ScreenFit::WithinScreen) {
        return;
    }
    QScreen* screen = owner_ ? owner_->screen() : this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    // The room limits the size, but the minimum size limits the room: with 1000 pixels of room a
    // width of 1200 becomes 1000, or 1100 if minimumWidth() is 1100.
    if (width() > room.width() || height() > room.height()) {
        resize(std::max(std::min(width(), room.width()), minimumWidth()),
               std::max(std::min(height(), room.height()), minimumHeight()));
    }
}

void ViewerWindow::ShowOver(QWidget* owner) {
    if (!placed_) {
        placed_ = true;
        owner_ = owner;
        // As the owner's frame suggests until this window has its own.
        FitScreen(owner != nullptr ? FrameWatcher::FrameOf(*owner) : QMargins());
        if (owner != nullptr) {
            Placement::CentreOn(*this, Placement::OuterRect(*owner), owner);
        }
    }
    // show() alone would leave a minimized window minimized.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Resize();
}

void ViewerWindow::FrameChanged(const QMargins& frame) {
    // A minimum client size of the smallest outer size less the frame lets
    // the window manager stop a drag at the limit; Form_Resize sets a smaller
    // size back in any case.
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // With an outer minimum of 340 x 270 and a frame of 10 x 30 the client minimum is 330 x 240. A
    // frame larger than the outer minimum still leaves 1 x 1.
    setMinimumSize((MinimumOuterSize() - frameSize).expandedTo(QSize(1, 1)));
    // The first placement had to guess the frame from the owner's.
    if (!centredWithFrame_ && !frame.isNull() && owner_) {
        // Set before the window is moved, so a frame change reported meanwhile does not centre it
        // again. A null frame does not use up this one chance.
        centredWithFrame_ = true;
        FitScreen(frame);
        Placement::CentreOn(*this, Placement::OuterRect(*owner_), owner_);
    }
    Form_Resize();
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    // The view passes on the keys it does not use.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void ViewerWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void ViewerWindow::Form_Resize() {
    if (isMinimized()) {
        return;
    }
    const QSize minimum = MinimumOuterSize();
    const QMargins frameMargins = FrameWatcher::FrameOf(*this);
    const QSize frame(frameMargins.left() + frameMargins.right(),
                      frameMargins.top() + frameMargins.bottom());
    const QSize outer = size() + frame;
    // Only the side that is too small changes: with a minimum width of 340 and a frame of 10, an
    // outer width of 300 gives a client width of 330. Maximized and full-screen windows keep their
    // size.
    if (!resizing_ && !isMaximized() && !isFullScreen() &&
        (outer.width() < minimum.width() || outer.height() < minimum.height())) {
        // Setting the size enters this handler again; that pass only places
        // the view.
        resizing_ = true;
        resize(std::max(outer.width(), minimum.width()) - frame.width(),
               std::max(outer.height(), minimum.height()) - frame.height());
        resizing_ = false;
    }
    if (view_ == nullptr) {
        return;
    }
    const int left = Twips::ToPixels(30);
    const int margins = Twips::ToPixels(45);
    int viewHeight = std::max(0, height() - margins);
    // At 96 dpi left is 2 and margins is 3. In a height of 300 with a bar of 24 the view gets 297
    // - 24 - 2 = 271, and the bar runs from 275 to 299.
    if (findBar_ != nullptr && !findBar_->isHidden()) {
        const int barHeight = findBar_->sizeHint().height();
        viewHeight = std::max(0, viewHeight - barHeight - left);
        findBar_->setGeometry(left, left + viewHeight + left, std::max(0, width() - margins),
                              barHeight);
    }
    view_->setGeometry(left, left, std::max(0, width() - margins), viewHeight);
}

} // namespace korvex
