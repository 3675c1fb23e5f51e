#include "frmText.h"

#include "Fonts.h"
#include "Icons.h"
#include "Placement.h"
#include "TextView.h"
#include "Twips.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScreen>

namespace korvex {

frmText::frmText() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("frmText"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::Program());
    resize(Twips::Size(7695, 5655));

    // Read-only, unwrapped, both scroll bars always shown.
    txtText = new TextView(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setAccessibleName(QStringLiteral("Block text"));
    txtText->setFont(Fonts::CourierNew9());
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
        if (owner != nullptr) {
            Placement::CentreOn(*this, owner->frameGeometry(), owner);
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
    // The frame is known once the window is on screen: a minimum client size
    // lets the window manager keep the outer size from shrinking below the
    // limit during a drag, and Form_Resize sets it back in any case.
    const QSize frame = frameGeometry().size() - geometry().size();
    setMinimumSize((MinimumOuterSize() - frame).expandedTo(QSize(1, 1)));
    Form_Resize();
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
    const QRect outer = frameGeometry();
    const QSize frame = outer.size() - size();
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
