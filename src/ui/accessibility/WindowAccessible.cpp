/*
 * Gives the program's top-level windows a role that assistive technology recognises. A single
 * factory, registered once by Install, sorts them by class name into windows and dialogs;
 * everything but the role is left to QAccessibleWidget.
 */
#include "ui/accessibility/WindowAccessible.h"

#include "ui/preview/frmPreview.h"
#include "ui/windows/frmFind.h"
#include "ui/windows/frmFindInBlocks.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmMain.h"
#include "ui/windows/frmProcess.h"
#include "ui/windows/frmText.h"

namespace korvex {

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    // Checked before the cast, since both groups below use the widget.
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // A new window class needs its name in one of these two conditions; otherwise the factory
    // answers null and Qt goes on to its other choices.
    if (className == QLatin1String(frmMain::staticMetaObject.className()) ||
        className == QLatin1String(frmText::staticMetaObject.className()) ||
        className == QLatin1String(frmHex::staticMetaObject.className()) ||
        className == QLatin1String(frmPreview::staticMetaObject.className())) {
        return new WindowAccessible(widget, QAccessible::Window);
    }
    if (className == QLatin1String(frmProcess::staticMetaObject.className()) ||
        className == QLatin1String(frmFind::staticMetaObject.className()) ||
        className == QLatin1String(frmFindInBlocks::staticMetaObject.className())) {
        return new WindowAccessible(widget, QAccessible::Dialog);
    }
    return nullptr;
}

} // namespace

WindowAccessible::WindowAccessible(QWidget* window, QAccessible::Role role)
    : QAccessibleWidget(window, role) {}

void WindowAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    (void)installed;
}

} // namespace korvex
