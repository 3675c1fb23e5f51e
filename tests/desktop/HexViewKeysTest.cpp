// The hex viewer under a window manager, used by real keys, wheel turns and
// the real "Go to offset" dialog: it opens from the popup with the keyboard
// in it, shows a whole line without scrolling sideways, scrolls by keys and
// wheel, goes to offsets typed in hex and decimal, copies the selected lines,
// and Escape gives the keyboard back to the list.

#include "DesktopFixture.h"

#include "ui/hex/HexView.h"
#include "ui/windows/frmHex.h"
#include "viewing/HexLines.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <optional>
#include <string>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

// The log entry that marks a finished load. The test counts its occurrences, so one entry means
// the single load started by "Go" has ended.
const QString Loaded = QStringLiteral("--- File info loaded ---");
// 4097 lines of bytes, the last of 5, then the end line "00010005".
constexpr int BlockSize = 64 * 1024 + 5;

// The factor 7 is odd, so 256 consecutive bytes take each value once, and i / 256 shifts the
// pattern by one for every further 256 bytes. Byte 0 is 0x00 and byte 256 is 1793 & 0xFF = 0x01,
// so a line copied from the wrong 256-byte stretch does not compare equal to the expected one.
std::string BlockBytes() {
    std::string bytes;
    for (int i = 0; i < BlockSize; ++i) {
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

} // namespace

class HexViewKeysTest : public QObject {
    Q_OBJECT
private slots:
    void keysWheelAndGoToOffset();
};

void HexViewKeysTest::keysWheelAndGoToOffset() {
    DesktopFixture f;
    const std::string bytes = BlockBytes();
    ArchiveBuilder builder;
    builder.Add("data.bin", bytes).Add("notes.txt", "a few words");
    QVERIFY2(f.OpenWindow({f.WriteArchive("hex.cfs", builder)}), qPrintable(f.Failure()));
    // Both pointers are filled in by the wait for the viewer to open; the steps after it rely on
    // that wait having succeeded.
    HexView* view = nullptr;
    frmHex* window = nullptr;
    // The expected text of lines first to last, both included, built from the block's own bytes
    // rather than read from the widget. Each line ends in a newline, the last one too. Only lines
    // that hold bytes may be asked for, 0 to 4096; the end line has none.
    const auto lines = [&](int64_t first, int64_t last) {
        QString text;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        for (int64_t line = first; line <= last; ++line) {
            const auto at = static_cast<std::size_t>(line * HexLines::BytesPerLine);
            text += QString::fromStdString(
                        HexLines::Line(static_cast<int64_t>(at), data + at,
                                       std::min<std::size_t>(16, bytes.size() - at))) +
                    QLatin1Char('\n');
        }
        return text;
    };
    // A failing step returns false and leaves its text in the fixture, to be reported after Run:
    // QVERIFY2 contains a plain return, which does not fit a lambda that returns bool. Widgets are
    // read through Gui or UntilGui.
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run") ||
            !u.UntilGui([&] { return QApplication::focusWidget() == f.List(); },
                        "the load did not end with the keyboard on the list")) {
            return false;
        }
        // The popup belongs to the current row, so the list first has to go to its first row,
        // meant to be data.bin.
        u.x.Key("Home");
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the menu key opened no popup")) {
            return false;
        }
        // The action is recognised by its object name, so its place in the menu does not matter.
        // The popup may have no highlighted action yet, hence the null tests.
        const auto onHex = [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->activeAction() != nullptr &&
                   menu->activeAction()->objectName() == QLatin1String("mnuViewHex");
        };
        // The highlight is tested before each Down, since one key too many would move past the
        // action. The pause gives the menu time to take the key before the next test.
        for (int step = 0; step < 8 && !u.Gui(onHex); ++step) {
            u.x.Key("Down");
            u.Pause(50);
        }
        // Also covers the eighth Down, whose effect the loop no longer looks at.
        if (!u.UntilGui(onHex, "Down never reached \"View block as hex...\"", 1000)) {
            return false;
        }
        u.x.Key("Return");
        if (!u.UntilGui(
                [&] {
                    window = qobject_cast<frmHex*>(DesktopFixture::TopLevel("frmHex"));
                    view = window != nullptr ? window->txtHex : nullptr;
                    return view != nullptr && QApplication::activeWindow() == window &&
                           QApplication::focusWidget() == view;
                },
                "the hex viewer did not open with the keyboard in it")) {
            return false;
        }
        const uintptr_t id = u.Gui([&] { return static_cast<uintptr_t>(window->winId()); });
        // Qt's idea of the active window was checked above; this asks the X server itself, which
        // decides where the next real keys go.
        if (!u.Until([&] { return u.x.FocusedWindow() == id && u.x.Viewable(id); },
                     "the hex viewer does not have the X input focus")) {
            return false;
        }

        // A whole line in view, and the window on the screen, frame included.
        const QRect frame = u.x.FrameRect(id);
        if (!u.x.RootRect().contains(frame)) {
            return u.Fail(QStringLiteral("the hex viewer's frame %1,%2 %3x%4 leaves the screen")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height()));
        }
        // On a screen too narrow for that (QT_SCALE_FACTOR=2 on a small
        // one) the window takes the screen's width and scrolls sideways.
        const bool roomy = u.Gui([&] { return window->width() == window->StartSize().width(); });
        // Both numbers are taken in one visit, so they describe the same layout. The cell width
        // may be fractional, so the whole line is multiplied out first and rounded up once; the
        // margin counts on both sides.
        const auto [sideways, spare] = u.Gui([&] {
            const int line = static_cast<int>(std::ceil(HexLines::LineLength * view->CellWidth()));
            return std::pair{view->horizontalScrollBar()->maximum(),
                             view->viewport()->width() - line - 2 * HexView::Margin};
        });
        if (roomy && (sideways != 0 || spare < 0)) {
            return u.Fail(QStringLiteral("a line does not fit: %1 px to scroll sideways, %2 px "
                                         "to spare")
                              .arg(sideways)
                              .arg(spare));
        }

        // Read once and used as the page size from here on, so the window must keep its height.
        const int rows = u.Gui([&] { return view->VisibleLineCount(); });
        const auto first = [&] { return u.Gui([&] { return view->FirstVisibleLine(); }); };
        const auto current = [&] { return u.Gui([&] { return view->CurrentLine(); }); };
        u.x.Key("Next"); // Page Down
        // The top line and the current line both move by a full page: with 30 rows showing, both
        // go from 0 to 30.
        if (!u.Until([&] { return first() == rows && current() == rows; },
                     QStringLiteral("Page Down did not scroll a page of %1 lines").arg(rows))) {
            return false;
        }
        u.x.Key("Down");
        if (!u.Until([&] { return current() == rows + 1; }, "Down did not move the line")) {
            return false;
        }
        u.x.Key("End", "Control_L");
        // Counting the end line there are 4098 lines, 0 to 4097, so with 30 rows the top line must
        // be 4068.
        if (!u.Until([&] { return current() == 4097 && first() + rows == 4098; },
                     "Ctrl+End did not show the end line at the bottom")) {
            return false;
        }
        // The end line shows the offset just past the last byte: 4096 * 16 + 5 = 65541 = 0x10005.
        if (u.Gui([&] { return view->LineText(4097); }) != QStringLiteral("00010005")) {
            return u.Fail(QStringLiteral("the end line is \"%1\", not the size as hexdump ends")
                              .arg(u.Gui([&] { return view->LineText(4097); })));
        }
        if (roomy && u.Gui([&] { return view->horizontalScrollBar()->isVisible(); })) {
            return u.Fail(QStringLiteral("a horizontal scroll bar with nothing to scroll"));
        }
        u.x.Key("Home", "Control_L");
        if (!u.Until([&] { return current() == 0 && first() == 0; },
                     "Ctrl+Home did not go back to the first line")) {
            return false;
        }
        // The wheel, over the lines: down three turns, up one. Each turn is
        // waited for, so that the turn up is not taken for a late one down.
        const std::optional<QPoint> over =
            u.Aim(view->viewport(), u.Gui([&] { return view->viewport()->rect().center(); }),
                  "the wheel");
        if (!over) {
            return false;
        }
        // The top line after the latest turn. Starting at 0 is right because Ctrl+Home has just
        // been waited for; how many lines a turn scrolls is left open.
        int64_t down = 0;
        for (int turn = 0; turn < 3; ++turn) {
            // X reports wheel turns as button clicks: 5 is down, 4 is up.
            u.x.Click(*over, 5);
            if (!u.Until([&] { return first() > down; }, "the wheel did not scroll down")) {
                return false;
            }
            down = first();
        }
        u.x.Click(*over, 4);
        if (!u.Until([&] { return first() < down; }, "the wheel did not scroll up")) {
            return false;
        }

        // Ctrl+G: an offset in hex, then one in decimal, then none of the block's.
        const auto goTo = [&](const char* typed) {
            u.x.Key("g", "Control_L");
            const auto dialog = [] {
                auto* box = qobject_cast<QInputDialog*>(QApplication::activeWindow());
                return box != nullptr && box->windowTitle() == frmHex::GoToTitle ? box : nullptr;
            };
            if (!u.UntilGui([&] { return dialog() != nullptr; }, "Ctrl+G asked for no offset")) {
                return false;
            }
            u.x.Type(typed);
            // The field must hold exactly the typed text before Return is sent, so a lost key or
            // leftover preset text fails here and not as a wrong line later.
            if (!u.UntilGui([&] { return dialog()->textValue() == QLatin1String(typed); },
                            QStringLiteral("typing %1").arg(typed))) {
                return false;
            }
            u.x.Key("Return");
            return u.UntilGui(
                [&] {
                    return QApplication::activeWindow() == window &&
                           QApplication::focusWidget() == view;
                },
                "the keyboard did not come back to the hex view");
        };
        if (!goTo("0x8a3f") ||
            !u.Until(
                [&] { return current() == 0x8a3 && first() <= 0x8a3 && 0x8a3 < first() + rows; },
                "Ctrl+G 0x8a3f did not show line 0x8a3")) {
            return false;
        }
        if (!goTo("1000") ||
            !u.Until([&] { return current() == 62; }, "Ctrl+G 1000 did not go to line 62")) {
            return false;
        }
        // The last byte is at 65540, so the size itself is the first offset outside. Nothing is
        // expected to change, so there is no new state to wait for: once the keyboard is back, the
        // line must still be 62, where the selection below starts.
        if (!goTo(std::to_string(BlockSize).c_str()) || current() != 62) {
            return u.Fail("an offset past the block moved the view");
        }

        // Shift+Down twice, Ctrl+C: the three lines as shown.
        u.x.Key("Down", "Shift_L");
        u.x.Key("Down", "Shift_L");
        // Two steps down from 62. This shows only where the current line went; that 62 and 63 are
        // selected too is proved by the copied text.
        if (!u.Until([&] { return current() == 64; }, "Shift+Down did not extend")) {
            return false;
        }
        u.x.Key("c", "Control_L");
        if (!u.UntilGui([&] { return QGuiApplication::clipboard()->text() == lines(62, 64); },
                        "Ctrl+C did not copy lines 62 to 64; the clipboard holds " +
                            u.Gui([] { return QGuiApplication::clipboard()->text().left(200); }))) {
            return false;
        }

        u.x.Key("Escape");
        return u.UntilGui([] { return DesktopFixture::TopLevel("frmHex") == nullptr; },
                          "Escape did not close the hex viewer") &&
               u.UntilGui(
                   [&] {
                       return QApplication::activeWindow() == f.window.get() &&
                              QApplication::focusWidget() == f.List();
                   },
                   "the keyboard did not come back to the list");
    });
    // Failure() carries the text of the step that returned false.
    QVERIFY2(ok, qPrintable(f.Failure()));
}

QTEST_MAIN(HexViewKeysTest)
#include "HexViewKeysTest.moc"
