#pragma once

#include "ui/list/BlockListModel.h"

#include <QAbstractItemView>
#include <QObject>
#include <QString>

namespace korvex::test {

// The child of parent with that object name, as a user finds a control by
// what it is; a missing one ends the test at once.
template <typename T>
T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("%s has no child %s of the expected kind", qPrintable(parent.objectName()), name);
    }
    return child;
}

// The model behind a main window's block list.
inline BlockListModel* ModelOf(const QObject& window) {
    return static_cast<BlockListModel*>(Child<QAbstractItemView>(window, "lstFiles")->model());
}

} // namespace korvex::test
