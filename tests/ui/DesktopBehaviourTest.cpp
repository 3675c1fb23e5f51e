// What the desktop tier checks under a real X server, as far as the
// offscreen platform can show it: accessible names, roles and values, the
// tooltips of cut text, Escape in the viewer, and a progress window that a
// window manager minimised is shown normally again.

#include "Child.h"
#include "GuiFixture.h"

#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/text/TextView.h"
#include "ui/widgets/PercentLabel.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/windows/frmProcess.h"
#include "ui/windows/frmText.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolTip>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (face == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    }
    return face;
}

// The tooltip the list shows for a cell, or an empty text.
QString TooltipAt(BlockListView* list, int row, int column) {
    QToolTip::hideText(); // it fades out
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) {
        qFatal("a tooltip stays up");
    }
    const QModelIndex index = ModelOf(*list->window())->index(row, column);
    list->scrollTo(index);
    const QPoint point = list->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class DesktopBehaviourTest : public QObject {
    Q_OBJECT
private slots:
    void controlsHaveAccessibleNamesAndRoles();
    void progressIsAnnouncedWithItsValue();
    void cutCellsShowTheirWholeText();
    void escapeClosesTheViewer();
    void progressWindowIsNeverShownMinimised();
};

void DesktopBehaviourTest::controlsHaveAccessibleNamesAndRoles() {
    GuiFixture f;
    const std::string path = f.dir.File("an archive.cfs");
    frmMain& w = f.OpenWindow({path});
    auto* paths = Child<QComboBox>(w, "cbbPath");
    QAccessibleInterface* list = Accessible(paths);
    QCOMPARE(list->role(), QAccessible::ComboBox);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Archive"));
    QCOMPARE(list->text(QAccessible::Value), QString::fromStdString(path));
    // The entries are there to read and the list opens by its action.
    QCOMPARE(list->childCount(), 1);
    QVERIFY(list->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    // The whole path as the tooltip of the list, above the ways to add an
    // archive, and of its entry.
    QCOMPARE(paths->toolTip(), QString::fromStdString(path) +
                                   QStringLiteral("\nCtrl+O opens another archive; archive files "
                                                  "dropped on the window are added too."));
    QCOMPARE(paths->itemData(0, Qt::ToolTipRole).toString(), QString::fromStdString(path));

    struct Named {
        const char* control;
        const char* name;
    };
    for (const Named named : {Named{"lstFiles", "Blocks"}, Named{"txtLog", "Log"}}) {
        QCOMPARE(Accessible(Child<QWidget>(w, named.control))->text(QAccessible::Name),
                 QString::fromLatin1(named.name));
    }
    QCOMPARE(Accessible(Child<QWidget>(w, "cmdGo"))->text(QAccessible::Name), QStringLiteral("Go"));
}

void DesktopBehaviourTest::progressIsAnnouncedWithItsValue() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({});
    frmProcess* p = w.Process();
    QAccessibleInterface* bar = Accessible(Child<ProgressBar>(*p, "pgbProcess"));
    QAccessibleInterface* label = Accessible(Child<PercentLabel>(*p, "labProcess"));
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QAccessibleValueInterface* value = bar->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 100.0);
    QCOMPARE(label->text(QAccessible::Name), QStringLiteral("100%")); // as created
    for (const int percent : {0, 7, 100, 42}) {
        p->SetBar(static_cast<uint8_t>(percent));
        QCOMPARE(value->currentValue().toDouble(), static_cast<double>(percent));
        QCOMPARE(label->text(QAccessible::Name), QString::number(percent) + QLatin1Char('%'));
    }
    // Only the operation moves the bar.
    value->setCurrentValue(3);
    QCOMPARE(value->currentValue().toDouble(), 42.0);
}

void DesktopBehaviourTest::cutCellsShowTheirWholeText() {
    GuiFixture f;
    ArchiveBuilder builder;
    for (int i = 1; i < 100001; ++i) {
        builder.Add("b" + std::to_string(i) + ".dat", "d");
    }
    const std::string longName = std::string(28, 'W') + ".spr"; // 32 characters
    builder.Add(longName, "x");
    frmMain& w = f.OpenWindow({f.WriteArchive("many.cfs", builder)});
    f.ClickGo();
    auto* list = Child<BlockListView>(w, "lstFiles");
    QCOMPARE(TooltipAt(list, 100000, 0), QString::fromStdString(longName));
    // The Block column widens to the largest number: no number is cut.
    QCOMPARE(TooltipAt(list, 100000, 1), QString());
    QCOMPARE(TooltipAt(list, 99999, 1), QString());
    // Text that fits has none.
    QCOMPARE(TooltipAt(list, 99999, 0), QString());
    QCOMPARE(TooltipAt(list, 99997, 1), QString()); // 99998
    QCOMPARE(TooltipAt(list, 0, 1), QString());
    QToolTip::hideText();
}

void DesktopBehaviourTest::escapeClosesTheViewer() {
    GuiFixture f;
    ArchiveBuilder builder;
    builder.Add("notes.txt", "some text\r\n");
    frmMain& w = f.OpenWindow({f.WriteArchive("texts.cfs", builder)});
    f.ClickGo();
    Child<BlockListView>(w, "lstFiles")->setCurrentIndex(ModelOf(w)->index(0, 0));
    w.SetViewEnabled(true);
    w.mnuView_Click();
    QPointer<frmText> viewer = w.Viewer();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer.data()));
    QCOMPARE(Accessible(viewer->txtText)->text(QAccessible::Name), QStringLiteral("Block text"));
    // A modified Escape is not the viewer's.
    QTest::keyClick(viewer->txtText, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(viewer->isVisible());
    QTest::keyClick(viewer->txtText, Qt::Key_Escape);
    GuiFixture::Settle();
    QVERIFY(!viewer);
    QVERIFY(w.isVisible());
}

void DesktopBehaviourTest::progressWindowIsNeverShownMinimised() {
    GuiFixture f;
    frmMain& w = f.OpenWindow({});
    frmProcess* p = w.Process();
    p->ShowProgress();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    // What a window manager that draws a minimise button anyway leaves behind.
    p->setWindowState(Qt::WindowMinimized);
    p->hide();
    p->ShowProgress();
    QVERIFY(p->isVisible());
    QVERIFY(!p->isMinimized());
    QVERIFY(QTest::qWaitForWindowExposed(p));
    p->hide();
}

QTEST_MAIN(DesktopBehaviourTest)
#include "DesktopBehaviourTest.moc"
