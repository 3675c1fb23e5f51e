/*
 * Builds a small fixed-size search window that does no searching itself: the button and Return
 * both emit FindNextRequested with the box's text, and the answer comes back through ShowOutcome.
 * ShowOver places the window once, and the frame callback repeats that placement a single time
 * when the real frame is known. Both go through Place, which relies on the owner and the widget to
 * keep clear that ShowOver stored.
 */
#include "ui/windows/frmFind.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/geometry/FrameWatcher.h"
#include "ui/geometry/Placement.h"
#include "ui/geometry/Twips.h"
#include "ui/list/Icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace korvex {

const QString frmFind::NoMatch = QStringLiteral("No block matches");

frmFind::frmFind(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    WindowAccessible::Install();
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find block"));
    setWindowIcon(Icons::Program());

    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setGeometry(Twips::Rect(75, 90, 3180, 330));
    txtFind->setAccessibleName(QStringLiteral("Block name or pattern"));
    txtFind->setToolTip(QStringLiteral("A block name, or a pattern with * and ?"));

    cmdFindNext = new QPushButton(QStringLiteral("Find next"), this);
    cmdFindNext->setObjectName(QStringLiteral("cmdFindNext"));
    cmdFindNext->setGeometry(Twips::Rect(3360, 60, 1365, 375));
    cmdFindNext->setDefault(true);

    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    // One line of the outcome below the text box, as high as the font's line.
    const QRect status = Twips::Rect(75, 480, 4650, 345);
    // The line is the smaller of the two heights: a font line of 16 pixels gives 18, while a large
    // font is held to the 345 twips set aside.
    labStatus->setGeometry(status.x(), status.y(), status.width(),
                           std::min(status.height(), labStatus->fontMetrics().height() + 2));
    labStatus->setAccessibleName(QStringLiteral("Find outcome"));

    // As high as its controls: the outcome's line and below it the margin
    // the text box has above it.
    setFixedSize(Twips::ToPixels(4800),
                 labStatus->geometry().bottom() + 1 + txtFind->geometry().top());
    new FrameWatcher(*this, [this](const QMargins& frame) {
        // The first placement had to guess the frame from the owner's.
        if (!placedWithFrame_ && !frame.isNull() && owner_ != nullptr) {
            placedWithFrame_ = true;
            Place();
        }
    });

    setTabOrder(txtFind, cmdFindNext);
    connect(cmdFindNext, &QPushButton::clicked, this,
            [this] { emit FindNextRequested(txtFind->text()); });
    // Return needs its own connection, since this is a plain QWidget and the handling of a default
    // button belongs to QDialog.
    connect(txtFind, &QLineEdit::returnPressed, this,
            [this] { emit FindNextRequested(txtFind->text()); });
    // An outcome belongs to the text it was searched for. textEdited fires for the user's typing
    // only, so setting the text from code leaves the message.
    connect(txtFind, &QLineEdit::textEdited, labStatus, &QLabel::clear);
}

QString frmFind::Text() const {
    return txtFind->text();
}

// Needs owner_ to be set. The widget's rectangle is mapped to screen coordinates, because its own
// position is relative to its parent.
void frmFind::Place() {
    const QRect clear = keepClear_ != nullptr
                            ? QRect(keepClear_->mapToGlobal(QPoint(0, 0)), keepClear_->size())
                            : Placement::OuterRect(*owner_);
    Placement::Beside(*this, *owner_, clear);
}

void frmFind::ShowOver(QWidget* owner, const QWidget* keepClear) {
    // Later calls leave the window where the user moved it. The frame callback reads both stored
    // raw pointers again, so the widgets must still exist then.
    if (!placed_ && owner != nullptr) {
        placed_ = true;
        owner_ = owner;
        keepClear_ = keepClear;
        Place();
    }
    show();
    raise();
    activateWindow();
    txtFind->setFocus();
    txtFind->selectAll();
}

void frmFind::ShowOutcome(bool found) {
    labStatus->setText(found ? QString() : NoMatch);
}

void frmFind::SetFindEnabled(bool enabled) {
    cmdFindNext->setEnabled(enabled);
}

void frmFind::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvex
