/*
 * Builds the context menu for a view, connects its actions to the functions the caller passed in,
 * and shows it without blocking. The function hasSelection is asked once, while the menu is being
 * built; the others run later, when their action is triggered.
 */
#include "ui/text/CopyMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace korvex {

void CopyMenu::Popup(QWidget& view, const QPoint& globalPosition, const Commands& commands) {
    auto* menu = new QMenu(&view);
    menu->setObjectName(QStringLiteral("CopyMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("actCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut); // shown only; the view handles the key
    copy->setEnabled(commands.hasSelection());
    // Each connect keeps its own copy of the function, so commands may be a temporary that is gone
    // before the user picks anything. With the view as context, the connection ends when the view
    // is destroyed.
    QObject::connect(copy, &QAction::triggered, &view, commands.copy);
    QAction* all = menu->addAction(QStringLiteral("Select All"));
    all->setObjectName(QStringLiteral("actSelectAll"));
    all->setShortcut(QKeySequence::SelectAll);
    all->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(all, &QAction::triggered, &view, commands.selectAll);
    // With no choices the separator is left out as well.
    if (!commands.choices.empty()) {
        menu->addSeparator();
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        for (const Choice& choice : commands.choices) {
            QAction* action = menu->addAction(choice.text);
            action->setCheckable(true);
            action->setChecked(choice.checked);
            group->addAction(action);
            QObject::connect(action, &QAction::triggered, &view, choice.chosen);
        }
    }
    // From the keyboard the first enabled command is ready for Return.
    menu->setActiveAction(copy->isEnabled() ? copy : all);
    menu->popup(globalPosition);
}

} // namespace korvex
