#include "Child.h"
#include "GuiFixture.h"

#include "ui/BlockListModel.h"
#include "ui/BlockListView.h"
#include "ui/Icons.h"
#include "ui/Twips.h"
#include "ui/frmText.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

struct Viewing {
    Viewing() {
        ArchiveBuilder builder;
        builder.Add("notes.txt", "ab\r\nc")
            .Add("level1.ldf", "END")
            .Add("empty.txt", "")
            .Add("prices.txt", "\x80 5, caf\xE9")
            .Add("bad.txt", "abc")
            .Add("long.txt", std::string(3000, 'w') + "\r\n" + std::string(200, 'h'));
        ArchiveBuilder::Layout probe;
        builder.Build(&probe);
        builder.Add("spare", "x");
        // Block 5's end lies before its start: a negative size.
        ArchiveBuilder damaged;
        damaged.Add("notes.txt", "ab\r\nc")
            .Add("level1.ldf", "END")
            .Add("empty.txt", "")
            .Add("prices.txt", "\x80 5, caf\xE9")
            .Add("bad.txt", "abc");
        damaged.LastBlock().endOverride = 10;
        damaged.Add("long.txt", std::string(3000, 'w') + "\r\n" + std::string(200, 'h'));
        archive = f.WriteArchive("texts.cfs", damaged);
        f.OpenWindow({archive});
        f.ClickGo();
    }
    frmText* View(int row) {
        Child<BlockListView>(*f.window, "lstFiles")
            ->setCurrentIndex(ModelOf(*f.window)->index(row, 0));
        f.window->SetViewEnabled(true);
        f.window->mnuView_Click();
        frmText* viewer = f.window->Viewer();
        if (viewer != nullptr) {
            if (!QTest::qWaitForWindowExposed(viewer)) {
                qWarning("the viewer was not exposed");
            }
        }
        return viewer;
    }
    GuiFixture f;
    std::string archive;
};

QRect ExpectedBox(const QWidget* window) {
    const int left = Twips::ToPixels(30);
    const int margins = Twips::ToPixels(45);
    return {left, left, window->width() - margins, window->height() - margins};
}

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheBlockTextWithItsNameInTheCaption();
    void textBoxIsReadOnlyUnwrappedCourier();
    void decodesWindows1252AndKeepsTheLastByte();
    void emptyBlockOpensAnEmptyViewer();
    void viewingAgainReusesTheWindow();
    void afterClosingANewWindowOpensCentred();
    void failedReadLeavesTheViewerAsItWas();
    void resizeRule();
};

void ViewerTest::showsTheBlockTextWithItsNameInTheCaption() {
    Viewing v;
    frmText* viewer = v.View(0);
    QVERIFY(viewer != nullptr);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Korvex v1.1 - notes.txt"));
    QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->document()->blockCount(), 2);
    QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->document()->firstBlock().text(),
             QStringLiteral("ab"));
    QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->document()->lastBlock().text(),
             QStringLiteral("c"));
    QCOMPARE(viewer->windowIcon().cacheKey(), Icons::Program().cacheKey());
    QCOMPARE(viewer->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(viewer->size(), Twips::Size(7695, 5655));
    QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->geometry(), ExpectedBox(viewer));
    QVERIFY(qAbs(viewer->frameGeometry().center().x() - v.f.window->frameGeometry().center().x()) <=
            1);
    QVERIFY(qAbs(viewer->frameGeometry().center().y() - v.f.window->frameGeometry().center().y()) <=
            1);
    // Not modal: the main window stays usable.
    QVERIFY(!viewer->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(v.f.LogText(), QStringLiteral("--- File info loaded ---\n6 blocks\n"));
}

void ViewerTest::textBoxIsReadOnlyUnwrappedCourier() {
    Viewing v;
    frmText* viewer = v.View(5);
    QPlainTextEdit* box = Child<QPlainTextEdit>(*viewer, "txtText");
    QVERIFY(box->isReadOnly());
    QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(box->font().families().contains(QStringLiteral("Courier New")));
    QCOMPARE(box->font().pointSizeF(), 9.0);
    QVERIFY(box->horizontalScrollBar()->maximum() > 0); // a long line is not wrapped
    QCOMPARE(box->horizontalScrollBar()->value(), 0);
    QCOMPARE(box->textCursor().position(), 0);
    QTest::keyClicks(box, "typed");
    QCOMPARE(box->document()->firstBlock().text(), QString(3000, 'w'));
}

void ViewerTest::decodesWindows1252AndKeepsTheLastByte() {
    Viewing v;
    QCOMPARE(v.View(3)->txtText->toPlainText(), QStringLiteral("\u20AC 5, caf\u00E9"));
    QCOMPARE(v.View(1)->txtText->toPlainText(), QStringLiteral("END"));
    QCOMPARE(v.View(1)->windowTitle(), QStringLiteral("Korvex v1.1 - level1.ldf"));
}

void ViewerTest::emptyBlockOpensAnEmptyViewer() {
    Viewing v;
    frmText* viewer = v.View(2);
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QVERIFY(Child<QPlainTextEdit>(*viewer, "txtText")->toPlainText().isEmpty());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Korvex v1.1 - empty.txt"));
}

void ViewerTest::viewingAgainReusesTheWindow() {
    Viewing v;
    frmText* first = v.View(0);
    first->resize(600, 420);
    first->move(first->pos() + QPoint(17, 11));
    QTest::qWait(10);
    const QRect where = first->geometry();
    frmText* second = v.View(1);
    QCOMPARE(second, first);
    QCOMPARE(second->geometry(), where);
    QCOMPARE(Child<QPlainTextEdit>(*second, "txtText")->toPlainText(), QStringLiteral("END"));
    QCOMPARE(second->windowTitle(), QStringLiteral("Korvex v1.1 - level1.ldf"));
}

void ViewerTest::afterClosingANewWindowOpensCentred() {
    Viewing v;
    QPointer<frmText> first = v.View(0);
    first->resize(640, 480);
    first->move(first->pos() + QPoint(40, 40));
    first->close();
    GuiFixture::Settle();
    QVERIFY(!first);
    QVERIFY(v.f.window->Viewer() == nullptr);
    frmText* second = v.View(1);
    QVERIFY(second != nullptr);
    QCOMPARE(second->size(), Twips::Size(7695, 5655));
    QVERIFY(qAbs(second->frameGeometry().center().x() - v.f.window->frameGeometry().center().x()) <=
            1);
}

void ViewerTest::failedReadLeavesTheViewerAsItWas() {
    Viewing v;
    QVERIFY(v.View(4) == nullptr); // no viewer opens for a failed read
    QVERIFY(v.f.LogText().contains(
        QStringLiteral("--- Error --------------\nBlock 5: Its data size is negative (")));
    frmText* viewer = v.View(0);
    QVERIFY(v.View(4) == viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Korvex v1.1 - notes.txt"));
    QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->document()->firstBlock().text(),
             QStringLiteral("ab"));
    QCOMPARE(v.f.LogText().count(QStringLiteral("--- Error")), 2);
}

void ViewerTest::resizeRule() {
    Viewing v;
    frmText* viewer = v.View(0);
    const QSize minimum = frmText::MinimumOuterSize();
    QCOMPARE(minimum, Twips::Size(5000, 4000));
    const QSize frame = viewer->frameGeometry().size() - viewer->size();

    struct Case {
        QSize request; // outer size, in twips
        QSize expected;
    };
    const int h = viewer->frameGeometry().height();
    const int w = viewer->frameGeometry().width();
    const QList<Case> cases = {{QSize(Twips::ToPixels(3000), h), QSize(minimum.width(), h)},
                               {QSize(w, Twips::ToPixels(2000)), QSize(w, minimum.height())},
                               {minimum, minimum},
                               {minimum + QSize(50, 30), minimum + QSize(50, 30)},
                               {QSize(10, 10), minimum}};
    for (const Case& c : cases) {
        viewer->resize(c.request - frame);
        QTest::qWait(5);
        QCOMPARE(viewer->frameGeometry().size(), c.expected);
        QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->geometry(), ExpectedBox(viewer));
    }

    const QRect placed = Child<QPlainTextEdit>(*viewer, "txtText")->geometry();
    viewer->showMinimized();
    QTest::qWait(5);
    QCOMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->geometry(), placed);
    viewer->showMaximized();
    QTRY_VERIFY(viewer->isMaximized());
    QTRY_COMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->geometry(), ExpectedBox(viewer));
    viewer->showNormal();
    QTRY_COMPARE(Child<QPlainTextEdit>(*viewer, "txtText")->geometry(), ExpectedBox(viewer));
}

QTEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
