#include "ui/windows/frmProcess.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/desktop/ExposedActivation.h"
#include "ui/desktop/KeyboardReturn.h"
#include "ui/geometry/FixedSize.h"
#include "ui/geometry/Placement.h"
#include "ui/geometry/Twips.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PercentLabel.h"
#include "ui/widgets/PercentText.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/x11/HiddenWindowKeys.h"
#include "ui/x11/MotifHints.h"
#include "ui/x11/TaskBarHint.h"
#include "ui/x11/WindowWatcher.h"
#include "ui/x11/X11Connection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace korvex {

frmProcess::frmProcess(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      activation_(new ExposedActivation(*this)) {
    WindowAccessible::Install();
    new TaskBarHint(*this);
    // A title and a border, no buttons: it can only be moved.
    new MotifHints(*this, MotifHints::FunctionMove,
                   MotifHints::DecorationBorder | MotifHints::DecorationTitle);
    new FixedSize(*this);
    // A window manager that minimises it anyway (the hints ask for no such
    // function) gets it back at once, with its owner.
    connect(&WindowWatcher::Of(*this), &WindowWatcher::Minimised, this,
            &frmProcess::ComeBackFromMinimised, Qt::QueuedConnection);
    // A window manager that carries out the map request of a short
    // operation's showing only after the window was hidden again puts it on
    // screen while Qt has it hidden: never painted (mutter), sometimes with
    // the keyboard (xfwm4). Left there, the next showing maps a window that
    // is mapped already, so the server sends no map and no expose, and Qt
    // neither paints nor activates that one either. It goes again.
    connect(&WindowWatcher::Of(*this), &WindowWatcher::MappedWhileHidden, this,
            &frmProcess::GoAgain);
    // Until then the keys typed go to the owner.
    new HiddenWindowKeys(*this);
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("Processing"));
    setFixedSize(Twips::Size(4605, 900));

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::Rect(1755, 480, 1095, 375));
    cmdCancel->setFont(Fonts::MsSansSerif825());
    cmdCancel->setDefault(true);

    pgbProcess = new ProgressBar(this);
    pgbProcess->setObjectName(QStringLiteral("pgbProcess"));
    pgbProcess->setGeometry(Twips::Rect(75, 75, 3885, 300));
    pgbProcess->setRange(0, 100);
    pgbProcess->setValue(0);
    pgbProcess->setFocusPolicy(Qt::NoFocus);

    labProcess = new PercentLabel(QStringLiteral("100%"), this);
    labProcess->setObjectName(QStringLiteral("labProcess"));
    labProcess->setGeometry(Twips::Rect(4050, 135, 495, 255));
    labProcess->setAlignment(Qt::AlignCenter);
    labProcess->setFont(Fonts::MsSansSerif825());

    setTabOrder(cmdCancel, pgbProcess);
    setTabOrder(pgbProcess, labProcess);
    cmdCancel->setFocus();

    connect(cmdCancel, &QPushButton::clicked, this, &frmProcess::cmdCancel_Click);
}

void frmProcess::SetBar(uint8_t percent) {
    pgbProcess->setValue(static_cast<float>(percent));
    // Past 100 the bar refuses the value and the label keeps its text.
    if (percent <= PercentText::Maximum) {
        labProcess->setText(PercentText::Of(percent));
    }
}

void frmProcess::ShowProgress() {
    if (!placed_ && parentWidget() != nullptr) {
        Placement::CentreOn(*this, Placement::OuterRect(*parentWidget()), parentWidget());
        placed_ = true;
    }
    // A window manager that draws a minimise button anyway may have
    // minimised it during an earlier operation: this one shows it normally.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activation_->Request();
    cmdCancel->setFocus();
}

void frmProcess::ComeBackFromMinimised() {
    if (!isVisible() || !isMinimized()) {
        return;
    }
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isMinimized()) {
        owner->showNormal();
    }
    showNormal();
    raise();
    activation_->Request();
}

void frmProcess::GoAgain() {
    KeyboardReturn::KeepWithOwner(*this);
    X11Connection::Withdraw(static_cast<uint32_t>(winId()));
    KeyboardReturn::AfterHiding(*this);
    // It may have taken the keyboard from the owner on its way.
    QWidget* owner = parentWidget();
    const QWidget* active = QApplication::activeWindow();
    if (owner != nullptr && owner->isVisible() &&
        (active == nullptr || active == this || active == owner)) {
        owner->activateWindow();
    }
}

void frmProcess::cmdCancel_Click() {
    emit CancelRequested();
}

void frmProcess::closeEvent(QCloseEvent* event) {
    // Only the operation that showed the window hides it.
    event->ignore();
}

void frmProcess::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cmdCancel->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvex
