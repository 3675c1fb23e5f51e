/*
 * Drives the find bars of the text viewer and the hex viewer by key presses and checks the
 * selection and the status line that result. The text tests build a TextViewer, which shows and
 * activates a window of its own because the focus checks need an active one; its Find runs a whole
 * search, and F3 or Shift+F3 then go on from the selection it left. The hex test goes through an
 * archive and the main window instead. Text positions are byte offsets, while the hex view reports
 * lines of 16 bytes.
 */
#include "Child.h"
#include "GuiFixture.h"

#include "ui/hex/HexView.h"
#include "ui/list/BlockListView.h"
#include "ui/text/TextView.h"
#include "ui/widgets/FindBar.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmText.h"
#include "viewing/TextLines.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// A text viewer on its own, active, with the text given.
struct TextViewer {
    explicit TextViewer(std::string text, TextEncoding encoding = TextEncoding::Windows1252) {
        viewer = std::make_unique<frmText>();
        viewer->SetText(QStringLiteral("test"), TextLines(std::move(text)));
        viewer->txtText->SetEncoding(encoding);
        viewer->show();
        viewer->activateWindow();
        // A timeout only warns and the test goes on. Later checks of hasFocus() depend on the
        // window being active, so this warning is the first thing to look for when they fail.
        if (!QTest::qWaitForWindowActive(viewer.get())) {
            qWarning("the viewer was not activated");
        }
        viewer->txtText->setFocus();
    }
    // Ctrl+F, the text typed, Return (Shift+Return backwards).
    void Find(const QString& text, bool backwards = false) {
        QTest::keyClick(viewer.get(), Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = viewer->Finder();
        // setText replaces the whole field, so a second Find on the same viewer does not add to
        // the text of the first.
        bar->txtFindText->setText(text);
        QTest::keyClick(bar->txtFindText, Qt::Key_Return,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QString Selected() const { return viewer->txtText->SelectedText(); }
    uint32_t Start() const { return viewer->txtText->SelectionStart(); }
    QString Status() const { return viewer->Finder()->Status(); }

    std::unique_ptr<frmText> viewer;
};

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared here.
class ViewerFindTest : public QObject {
    Q_OBJECT
private slots:
    void nextPreviousAndRoundTheEnd();
    void notFoundIsSaidInTheBar();
    void textIsFoundInTheViewersEncoding();
    void escapeHidesTheBarAndTheViewGetsItsHeightBack();
    void anAbsentTextIn300MegabytesIsReportedWithinASecond();
    void hexViewerFindsTextAndHexBytes();
};

void ViewerFindTest::nextPreviousAndRoundTheEnd() {
    // The lines start at 0, 12 and 25: "alpha beta" has 10 bytes and its CR LF 2, "alpha gamma"
    // has 11 and again 2. The third match lies inside "alphabet", so a match need not be a whole
    // word.
    TextViewer v("alpha beta\r\nalpha gamma\r\nalphabet");
    v.Find(QStringLiteral("alpha"));
    QCOMPARE(v.Start(), 0u);
    QCOMPARE(v.Selected(), QStringLiteral("alpha"));
    QCOMPARE(v.Status(), QString());
    QVERIFY(v.viewer->Finder()->txtFindText->hasFocus());
    // F3 from the bar and from the view: the next ones.
    QTest::keyClick(v.viewer->Finder()->txtFindText, Qt::Key_F3);
    QCOMPARE(v.Start(), 12u);
    v.viewer->txtText->setFocus();
    QTest::keyClick(v.viewer->txtText, Qt::Key_F3);
    QCOMPARE(v.Start(), 25u);
    QCOMPARE(v.Status(), QString());
    // Past the last one: round to the first, and the bar says so.
    QTest::keyClick(v.viewer->txtText, Qt::Key_F3);
    QCOMPARE(v.Start(), 0u);
    QCOMPARE(v.Status(), QStringLiteral("Went on from the start"));
    // Backwards from the first: round to the last.
    QTest::keyClick(v.viewer->txtText, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(v.Start(), 25u);
    QCOMPARE(v.Status(), QStringLiteral("Went on from the end"));
    // From 25 back to 12 no end is passed, so the message about going round must be gone again.
    QTest::keyClick(v.viewer->txtText, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(v.Start(), 12u);
    QCOMPARE(v.Status(), QString());
    // Case as typed.
    v.Find(QStringLiteral("Alpha"));
    QCOMPARE(v.Status(), FindBar::NotFound);
}

void ViewerFindTest::notFoundIsSaidInTheBar() {
    TextViewer v("one two three");
    // Selects "two", so that the failed search below has a selection it could spoil.
    v.viewer->txtText->Select(4, 7);
    v.Find(QStringLiteral("four"));
    QCOMPARE(v.Status(), QStringLiteral("Not found"));
    QVERIFY(v.viewer->Finder()->labFindStatus->isVisible());
    // The selection stays where it was.
    QCOMPARE(v.Selected(), QStringLiteral("two"));
    // Typing clears the line.
    QTest::keyClick(v.viewer->Finder()->txtFindText, Qt::Key_X);
    QCOMPARE(v.Status(), QString());
    // F3 with nothing typed yet opens the bar instead.
    TextViewer fresh("abc");
    // The bar can be asked for before it is opened: it is there from the start, only hidden.
    QVERIFY(fresh.viewer->Finder()->isHidden());
    QTest::keyClick(fresh.viewer->txtText, Qt::Key_F3);
    QVERIFY(!fresh.viewer->Finder()->isHidden());
}

void ViewerFindTest::textIsFoundInTheViewersEncoding() {
    // "café" is E9 in Windows-1252 and C3 A9 in UTF-8: each viewer finds
    // the bytes of its own encoding.
    const std::string text = "caf\xE9 and caf\xC3\xA9";
    // The first word takes bytes 0 to 3 and " and " takes 4 to 8, so the second starts at 9. As
    // Windows-1252 that one ends in two characters, C3 and A9, and does not match.
    TextViewer windows(text, TextEncoding::Windows1252);
    windows.Find(QStringLiteral("café"));
    QCOMPARE(windows.Start(), 0u);
    QTest::keyClick(windows.viewer->txtText, Qt::Key_F3);
    QCOMPARE(windows.Start(), 0u); // the only one
    // In UTF-8 a lone E9 followed by a space is malformed, so the word at 0 is passed over and the
    // first match is the one at 9.
    TextViewer utf8(text, TextEncoding::Utf8);
    utf8.Find(QStringLiteral("café"));
    QCOMPARE(utf8.Start(), 9u);
    QCOMPARE(utf8.Selected(), QStringLiteral("café"));
}

void ViewerFindTest::escapeHidesTheBarAndTheViewGetsItsHeightBack() {
    TextViewer v("abc");
    // Taken before the bar is first shown: the height the view must return to.
    const int full = v.viewer->txtText->height();
    v.Find(QStringLiteral("b"));
    FindBar* bar = v.viewer->Finder();
    QVERIFY(bar->isVisible());
    QVERIFY(v.viewer->txtText->height() < full);
    // The bar sits below the view and takes its height from it, instead of covering the text.
    QVERIFY(bar->geometry().top() >= v.viewer->txtText->geometry().bottom());
    QTest::keyClick(bar->txtFindText, Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QCOMPARE(v.viewer->txtText->height(), full);
    QVERIFY(v.viewer->txtText->hasFocus());
    // The window stays open; the next Escape closes it as before.
    QVERIFY(v.viewer->isVisible());
}

void ViewerFindTest::anAbsentTextIn300MegabytesIsReportedWithinASecond() {
    std::string text;
    // Reserved in one go, so that appending does not copy hundreds of megabytes each time the
    // string would grow.
    text.reserve(300u << 20);
    const std::string line = "The quick brown fox jumps over the lazy dog, line after line.\r\n";
    // Adds whole lines of 63 bytes while they fit: 4993219 of them make 314572797 bytes, 3 short
    // of the limit.
    while (text.size() + line.size() <= (300u << 20)) {
        text += line;
    }
    TextViewer v(std::move(text));
    QTest::keyClick(v.viewer.get(), Qt::Key_F, Qt::ControlModifier);
    v.viewer->Finder()->txtFindText->setText(QStringLiteral("absent words"));
    QElapsedTimer clock;
    // Started once the text is loaded and the words are in the field, so neither counts towards
    // the limit of one second.
    clock.start();
    QTest::keyClick(v.viewer->Finder()->txtFindText, Qt::Key_Return);
    const qint64 elapsed = clock.elapsed();
    qInfo("an absent text in 300 MB: Not found after %lld ms", elapsed);
    QCOMPARE(v.Status(), FindBar::NotFound);
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
}

void ViewerFindTest::hexViewerFindsTextAndHexBytes() {
    GuiFixture f;
    std::string data(300000, '\0');
    // Each replacement is as long as what it replaces, so the data stays 300000 bytes long and the
    // later offsets hold.
    data.replace(10, 4, "\xDE\xAD\xBE\xEF");
    data.replace(250000, 4, "\xDE\xAD\xBE\xEF");
    data.replace(123456, 5, "Hello");
    f.OpenWindow({f.WriteArchive("hex.cfs", ArchiveBuilder().Add("data.smk", data))});
    f.ClickGo();
    Child<BlockListView>(*f.window, "lstFiles")->setCurrentIndex(ModelOf(*f.window)->index(0, 0));
    Child<QAction>(*f.window, "mnuViewHex")->trigger();
    frmHex* hex = f.window->HexViewer();
    QVERIFY(hex != nullptr);
    hex->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(hex));
    QTest::keyClick(hex->txtHex, Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = hex->Finder();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->chkHexBytes != nullptr);
    bar->chkHexBytes->setChecked(true);
    bar->txtFindText->setText(QStringLiteral("de ad be ef"));
    QTest::keyClick(bar->txtFindText, Qt::Key_Return);
    QCOMPARE(hex->txtHex->SelectionFirst(), 0);
    QTest::keyClick(bar->txtFindText, Qt::Key_Return);
    QCOMPARE(hex->txtHex->SelectionFirst(), 250000 / 16);
    const int64_t top = hex->txtHex->FirstVisibleLine();
    QVERIFY(top <= 250000 / 16 && 250000 / 16 < top + hex->txtHex->VisibleLineCount());
    QCOMPARE(bar->Status(), QString());
    QTest::keyClick(bar->txtFindText, Qt::Key_Return);
    QCOMPARE(hex->txtHex->SelectionFirst(), 0);
    QCOMPARE(bar->Status(), QStringLiteral("Went on from the start"));
    // Text, as Windows-1252: found across a line's end (123456 is 0x1E240,
    // "Hello" reaches the next line).
    bar->chkHexBytes->setChecked(false);
    bar->txtFindText->setText(QStringLiteral("Hello"));
    QTest::keyClick(bar->txtFindText, Qt::Key_Return);
    QCOMPARE(hex->txtHex->SelectionFirst(), 123456 / 16);
    QCOMPARE(hex->txtHex->SelectionLast(), 123460 / 16);
    bar->txtFindText->setText(QStringLiteral("Goodbye"));
    QTest::keyClick(bar->txtFindText, Qt::Key_Return);
    QCOMPARE(bar->Status(), FindBar::NotFound);
    // Digits that are no bytes are said so.
    bar->chkHexBytes->setChecked(true);
    // "de" is a whole byte but "a" only half of one.
    bar->txtFindText->setText(QStringLiteral("de a"));
    QTest::keyClick(bar->txtFindText, Qt::Key_Return);
    QCOMPARE(bar->Status(), QStringLiteral("Not hex bytes"));
}

// Defines main, so this file makes a program of its own. The moc output is included here because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ViewerFindTest)
#include "ViewerFindTest.moc"
