#include "ui/dialogs/KeptFileDialog.h"

#include "ui/dialogs/SteadySpacerStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QWindow>

namespace korvex {

KeptFileDialog::Lease::Lease(KeptFileDialog* keeper, QFileDialog* dialog)
    : keeper_(keeper), dialog_(dialog) {}

KeptFileDialog::Lease::Lease(Lease&& other) noexcept
    : keeper_(other.keeper_), dialog_(other.dialog_) {
    other.keeper_ = nullptr;
    other.dialog_.clear();
}

KeptFileDialog::Lease::~Lease() {
    if (keeper_ != nullptr) {
        keeper_->leased_ = false;
        // The name box's completion list, open when the dialog was closed by
        // Return while typing, goes with the showing: a kept dialog's list
        // would stay Qt's open popup and take the main window's keys.
        if (dialog_) {
            for (QCompleter* completer : dialog_->findChildren<QCompleter*>()) {
                if (completer->popup() != nullptr) {
                    completer->popup()->hide();
                }
            }
        }
    } else {
        delete dialog_.data();
    }
}

QFileDialog* KeptFileDialog::Lease::Dialog() const {
    return dialog_.data();
}

KeptFileDialog::Lease KeptFileDialog::Lease::Own(QFileDialog* dialog) {
    return Lease(nullptr, dialog);
}

KeptFileDialog::KeptFileDialog(Maker maker) : maker_(std::move(maker)) {}

KeptFileDialog::~KeptFileDialog() {
    delete dialog_.data();
}

KeptFileDialog::Lease KeptFileDialog::Take(QWidget* parent) {
    if (leased_) {
        return Lease::Own(maker_(parent));
    }
    if (dialog_ && dialog_->parentWidget() != parent) {
        delete dialog_.data();
    }
    if (!dialog_) {
        dialog_ = maker_(parent);
        // Qt's dialog sizes itself as it is made; without that the size
        // comes from its contents at the first showing.
        madeSize_ = dialog_->testAttribute(Qt::WA_Resized) ? dialog_->size() : QSize();
        if (auto* details = dialog_->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            auto* style = new SteadySpacerStyle;
            style->setParent(dialog_);
            details->header()->setStyle(style);
        }
    } else {
        Reset();
    }
    leased_ = true;
    return Lease(this, dialog_.data());
}

void KeptFileDialog::Reset() {
    // Qt connects a window's focus changes to the application each time it
    // becomes the focus window, and a modal dialog that closes leaves its
    // connection behind: one more at every showing of a kept dialog. It is
    // made again when the window next takes the focus.
    if (QWindow* handle = dialog_->windowHandle();
        handle != nullptr && handle != QGuiApplication::focusWindow()) {
        QObject::disconnect(handle, SIGNAL(focusObjectChanged(QObject*)), qApp,
                            SLOT(_q_updateFocusObject(QObject*)));
    }
    // What the user left in it at the last showing.
    if (auto* name = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->clear();
        name->setFocus();
    }
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = dialog_->findChild<QAbstractItemView*>(QString::fromLatin1(name))) {
            view->clearSelection();
        }
    }
    // The size a new dialog opens with.
    if (madeSize_.isValid()) {
        dialog_->resize(madeSize_);
    } else {
        dialog_->setAttribute(Qt::WA_Resized, false);
    }
}

} // namespace korvex
