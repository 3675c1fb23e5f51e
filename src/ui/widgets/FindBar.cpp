/*
 * Lays out the search row and turns keys into signals, leaving the search itself to whoever
 * receives FindRequested. The receiver can read Text() and HexBytes() and report back through
 * ShowStatus(). The bar starts hidden, Open() shows it, and Escape hides it again.
 */
#include "ui/widgets/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace korvex {

const QString FindBar::NotFound = QStringLiteral("Not found");

FindBar::FindBar(bool offerHex, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    txtFindText = new QLineEdit(this);
    txtFindText->setObjectName(QStringLiteral("txtFindText"));
    txtFindText->setAccessibleName(QStringLiteral("Find"));
    txtFindText->setToolTip(QStringLiteral("Return: next, Shift+Return: previous (F3, Shift+F3)"));
    label->setBuddy(txtFindText);
    layout->addWidget(label);
    layout->addWidget(txtFindText, 1);
    if (offerHex) {
        chkHexBytes = new QCheckBox(QStringLiteral("Hex bytes"), this);
        chkHexBytes->setObjectName(QStringLiteral("chkHexBytes"));
        layout->addWidget(chkHexBytes);
    }
    labFindStatus = new QLabel(this);
    labFindStatus->setObjectName(QStringLiteral("labFindStatus"));
    labFindStatus->setAccessibleName(QStringLiteral("Find outcome"));
    // Keeps room for a long outcome, so that the text box does not change width as shorter ones
    // come and go.
    labFindStatus->setMinimumWidth(
        labFindStatus->fontMetrics().horizontalAdvance(QStringLiteral("Went on from the start")));
    layout->addWidget(labFindStatus);
    // An outcome belongs to the text searched for, so typing clears it. textEdited is not emitted
    // for setText(), so a text set by code leaves the outcome standing.
    connect(txtFindText, &QLineEdit::textEdited, labFindStatus, &QLabel::clear);
    hide();
}

QString FindBar::Text() const {
    return txtFindText->text();
}

bool FindBar::HexBytes() const {
    // Without the hex choice the pointer stays null and the answer is false.
    return chkHexBytes != nullptr && chkHexBytes->isChecked();
}

void FindBar::Open() {
    show();
    txtFindText->setFocus();
    txtFindText->selectAll();
}

void FindBar::ShowStatus(const QString& text) {
    labFindStatus->setText(text);
}

QString FindBar::Status() const {
    return labFindStatus->text();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier; dropping it lets that key count as a plain
    // Enter. Ctrl+Return still matches neither case and goes to QWidget.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        event->accept();
        emit FindRequested(modifiers == Qt::ShiftModifier);
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        // Hidden before the signal, so a receiver of Closed already finds the bar gone.
        hide();
        emit Closed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvex
