#include "ui/windows/frmFind.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/desktop/Placement.h"
#include "ui/desktop/Twips.h"
#include "ui/list/Icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
    setFixedSize(Twips::Size(4800, 1110));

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
    labStatus->setGeometry(Twips::Rect(75, 570, 4650, 345));
    labStatus->setAccessibleName(QStringLiteral("Find outcome"));

    setTabOrder(txtFind, cmdFindNext);
    connect(cmdFindNext, &QPushButton::clicked, this,
            [this] { emit FindNextRequested(txtFind->text()); });
    connect(txtFind, &QLineEdit::returnPressed, this,
            [this] { emit FindNextRequested(txtFind->text()); });
    connect(txtFind, &QLineEdit::textEdited, labStatus, &QLabel::clear);
}

QString frmFind::Text() const {
    return txtFind->text();
}

void frmFind::ShowOver(QWidget* owner) {
    if (!placed_ && owner != nullptr) {
        placed_ = true;
        Placement::CentreOn(*this, Placement::OuterRect(*owner), owner);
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
