// "Find in blocks" under a window manager, used by real keys: Ctrl+Shift+F
// opens it with the keyboard in the pattern box, Return searches, Escape
// stops a long search and the window says it was cancelled, and Return on a
// match opens the hex viewer at it with its lines selected.

#include "DesktopFixture.h"

#include "ui/hex/HexView.h"
#include "ui/list/SearchResultModel.h"
#include "ui/windows/frmFindInBlocks.h"
#include "ui/windows/frmHex.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <string>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

// Builds a large archive with one rare and one frequent word, then searches it twice from the
// keyboard: once cut short, once to the end and on to the hex viewer. The script's thread sends
// the keys, and after most steps it polls the windows' state on the program's thread, because a
// key sent too early would reach the wrong widget. The finder window found in the first part is
// used again in the second.
const QString Loaded = QStringLiteral("--- File info loaded ---");
// Enough data that a search is still running when Escape follows Return.
constexpr int Blocks = 3000;
// 3000 blocks of 65,536 bytes are 196,608,000 bytes, about 187 MiB of block data.
constexpr int BlockSize = 64 * 1024;
// A multiple of 16, so that the six marker bytes fall in a single line of the hex viewer: 40000 /
// 16 = 2500.
constexpr int MarkerAt = 40000;

} // namespace

class FindInBlocksKeysTest : public QObject {
    Q_OBJECT
private slots:
    void searchCancelAndOpenAMatch();
};

void FindInBlocksKeysTest::searchCancelAndOpenAMatch() {
    DesktopFixture f;
    ArchiveBuilder builder;
    std::string marked(BlockSize, '.');
    marked.replace(MarkerAt, 6, "marker");
    builder.Add("marked.smk", marked);
    for (int i = 1; i < Blocks; ++i) {
        std::string data(BlockSize, '.');
        // Puts one "common" in each block but the first, at a varying place: block 1 has it at 16,
        // block 999 at 15984, block 1000 at 0 again. The highest offset is well inside the block.
        data.replace(static_cast<std::size_t>(i % 1000) * 16, 6, "common");
        builder.Add("block" + std::to_string(i) + ".spr", data);
    }
    QVERIFY2(f.OpenWindow({f.WriteArchive("find.cfs", builder)}), qPrintable(f.Failure()));
    frmFindInBlocks* finder = nullptr;
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        // 60 s instead of the default 5 s, because the archive is large.
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run", 60000) ||
            !u.UntilGui([&] { return QApplication::focusWidget() == f.List(); },
                        "the load did not end with the keyboard on the list")) {
            return false;
        }
        u.x.Key("f", "Control_L", "Shift_L");
        if (!u.UntilGui(
                [&] {
                    // Looked up anew at each poll, since the window may not exist until the
                    // program has handled the shortcut.
                    finder =
                        qobject_cast<frmFindInBlocks*>(DesktopFixture::TopLevel("frmFindInBlocks"));
                    return finder != nullptr && QApplication::activeWindow() == finder &&
                           QApplication::focusWidget() == finder->txtPattern;
                },
                "Ctrl+Shift+F did not open \"Find in blocks\" with the keyboard in it")) {
            return false;
        }
        const uintptr_t id = u.Gui([&] { return static_cast<uintptr_t>(finder->winId()); });
        // The X server sends keys to the window that has its input focus, so Qt's own view of the
        // active window is not enough before typing.
        if (!u.Until([&] { return u.x.FocusedWindow() == id && u.x.Viewable(id); },
                     "\"Find in blocks\" does not have the X input focus")) {
            return false;
        }

        // A long search, stopped by Escape as soon as it runs.
        u.x.Type("common");
        u.x.Key("Return");
        // Sent without waiting for the search to show; the amount of data keeps the search running
        // until this key is handled.
        u.x.Key("Escape");
        // Searching() is also false before Return has been handled, so the wait asks for a status
        // text as well.
        if (!u.UntilGui([&] { return !finder->Searching() && !finder->Status().isEmpty(); },
                        "the search did not stop")) {
            return false;
        }
        const QString cancelled = u.Gui([&] { return finder->Status(); });
        // The count of searched blocks depends on timing and is left open: "Search cancelled: 412
        // of 3,000 blocks searched." would pass.
        if (!cancelled.startsWith(QStringLiteral("Search cancelled: ")) ||
            !cancelled.endsWith(QStringLiteral(" of 3,000 blocks searched."))) {
            return u.Fail(QStringLiteral("after Escape the window says \"%1\"").arg(cancelled));
        }
        if (!u.Gui([&] { return finder->isVisible(); })) {
            return u.Fail(QStringLiteral("Escape during the search closed the window"));
        }

        // A search to its end, then Return on its match.
        u.Gui([&] {
            // With the old pattern selected, typing replaces it; otherwise the new word would be
            // added to "common".
            finder->txtPattern->setFocus();
            finder->txtPattern->selectAll();
        });
        u.x.Type("marker");
        u.x.Key("Return");
        if (!u.UntilGui([&] { return finder->Status() == QStringLiteral("1 match in 1 block."); },
                        "the search for the marker did not end with its match", 60000)) {
            return false;
        }
        u.x.Key("Down"); // from the pattern box to the matches
        // Return in the pattern box starts a search, so the focus must be on the matches before
        // the next Return.
        if (!u.UntilGui([&] { return QApplication::focusWidget() == finder->lstResults; },
                        "Down did not reach the list of matches")) {
            return false;
        }
        u.x.Key("Return");
        frmHex* hex = nullptr;
        if (!u.UntilGui(
                [&] {
                    hex = qobject_cast<frmHex*>(DesktopFixture::TopLevel("frmHex"));
                    return hex != nullptr && hex->isVisible() &&
                           QApplication::activeWindow() == hex;
                },
                "Return on the match did not open the hex viewer")) {
            return false;
        }
        // All four values are read in one call on the program's thread, so that they describe the
        // same moment.
        const auto [first, last, top, rows] = u.Gui([&] {
            HexView* view = hex->txtHex;
            return std::tuple{view->SelectionFirst(), view->SelectionLast(),
                              view->FirstVisibleLine(), int64_t{view->VisibleLineCount()}};
        });
        if (first != MarkerAt / 16 || last != (MarkerAt + 5) / 16 || first < top ||
            first >= top + rows) {
            return u.Fail(QStringLiteral("the hex viewer shows lines %1 to %2 selected, %3 at "
                                         "the top")
                              .arg(first)
                              .arg(last)
                              .arg(top));
        }
        return true;
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
}

QTEST_MAIN(FindInBlocksKeysTest)
#include "FindInBlocksKeysTest.moc"
