// Several rows at once, by real clicks and keys through the X server:
// Shift+click, Ctrl+click, Shift with the moving keys and Ctrl+A take the
// rows a user expects, and "Extract selected blocks to folder..." writes
// exactly the selected blocks' bytes into the folder chosen in the real
// folder dialog, asking through the real question when files are there.

#include "DesktopFixture.h"

#include "FileBytes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

const QString Loaded = QStringLiteral("--- File info loaded ---");

struct Block {
    std::string name;
    std::string bytes;
};

// Eight blocks whose bytes differ from each other and hold every byte value.
std::vector<Block> Blocks() {
    const char* names[] = {"one.spr",  "two.aud", "three.pal", "four.txt",
                           "five.smk", "six.spr", "seven.dat", "eight.spr"};
    std::vector<Block> blocks;
    for (int i = 0; i < 8; ++i) {
        std::string bytes;
        for (int b = 0; b < 300 + 97 * i; ++b) {
            bytes += static_cast<char>((b * (2 * i + 1) + i) & 0xFF);
        }
        blocks.push_back({names[i], bytes});
    }
    return blocks;
}

// The window over the eight blocks, loaded by "Go" from the keyboard, with
// the keyboard on the list afterwards.
struct Selecting {
    Selecting() {
        ArchiveBuilder builder;
        for (const Block& block : blocks) {
            builder.Add(block.name, block.bytes);
        }
        output = f.dir.Path() + "/out";
        QDir().mkpath(QString::fromStdString(output));
        f.settings.OutputDir = output;
        ready = f.OpenWindow({f.WriteArchive("eight.cfs", builder)});
    }

    bool Load(DesktopUser& u) {
        u.x.Key("space"); // "Go"
        return u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run") &&
               u.UntilGui(
                   [&] {
                       return QApplication::activeWindow() == f.window.get() &&
                              QApplication::focusWidget() == f.List();
                   },
                   "the load did not end with the keyboard on the list");
    }
    // Clicks the centre of a row, aimed once the screen shows the list
    // there: right after a short operation a busy window manager (mutter)
    // may still frame the progress window over it, and the click would go
    // to that frame.
    bool ClickRow(DesktopUser& u, int row, int button = 1, const char* modifier = nullptr) {
        const QWidget* viewport = u.Gui([&] { return f.List()->viewport(); });
        const QPoint centre = u.Gui([&] {
            QAbstractItemView* list = f.List();
            return list->visualRect(list->model()->index(row, 0)).center();
        });
        const std::optional<QPoint> point =
            u.Aim(viewport, centre, QStringLiteral("row %1").arg(row));
        if (!point) {
            return false;
        }
        u.x.Click(*point, button, modifier);
        return true;
    }
    std::vector<int32_t> Selected(DesktopUser& u) {
        return u.Gui([&] { return f.window->SelectedBlocks(); });
    }
    // Waits until the selected blocks and the current row are these.
    bool Expect(DesktopUser& u, const std::vector<int32_t>& blocks, int current,
                const QString& after) {
        const bool ok = u.Until(
            [&] {
                return Selected(u) == blocks && u.Gui([&] { return f.CurrentRow() == current; });
            },
            after + ": not the rows expected", 3000);
        if (!ok) {
            QString seen;
            for (const int32_t block : Selected(u)) {
                seen += QStringLiteral(" %1").arg(block);
            }
            u.Fail(QStringLiteral("selected blocks:%1, current row %2").arg(seen).arg(u.Gui([&] {
                return f.CurrentRow();
            })));
        }
        return ok;
    }
    // The popup from the menu key, then Down until the item is the active
    // one, then Return.
    bool ChooseFromKeyboard(DesktopUser& u, const char* item) {
        u.x.Key("Menu");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the menu key opened no popup")) {
            return false;
        }
        const auto active = [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->activeAction() != nullptr &&
                   menu->activeAction()->objectName() == QLatin1String(item);
        };
        for (int step = 0; step < 8 && !u.Gui(active); ++step) {
            u.x.Key("Down");
            u.Pause(50);
        }
        if (!u.UntilGui(active, QStringLiteral("Down never reached %1").arg(item), 1000)) {
            return false;
        }
        u.x.Key("Return");
        return true;
    }
    QFileDialog* FolderDialog() const {
        return qobject_cast<QFileDialog*>(QApplication::activeWindow());
    }
    // The folder dialog, up with the keyboard, starting in the output folder
    // and titled for the selected blocks; Return chooses that folder.
    bool ChooseOutputFolder(DesktopUser& u) {
        if (!u.UntilGui([&] { return FolderDialog() != nullptr; }, "no active folder dialog")) {
            return false;
        }
        const auto [title, folder] = u.Gui([&] {
            return std::pair{FolderDialog()->windowTitle(),
                             FolderDialog()->directory().absolutePath()};
        });
        if (title != QLatin1String("Extract selected blocks to folder") ||
            folder != QString::fromStdString(output)) {
            return u.Fail("the folder dialog is \"" + title + "\" in " + folder);
        }
        u.Pause(300); // the dialog lists the folder in the background
        u.x.Key("Return");
        return u.UntilGui([&] { return FolderDialog() == nullptr; },
                          "Return did not choose the folder");
    }
    QMessageBox* Question() const {
        return qobject_cast<QMessageBox*>(QApplication::activeWindow());
    }
    // Waits for the next extraction's summary, which must be this one, and
    // the keyboard back on the list: Qt's focus there and the server's input
    // focus on the main window.
    bool Summary(DesktopUser& u, int extracted, int skipped) {
        const QString heading = QStringLiteral("Blocks extracted to ");
        const QString line = heading + QStringLiteral("%1: %2 of 3; skipped: %3; failed: 0.")
                                           .arg(QString::fromStdString(output))
                                           .arg(extracted)
                                           .arg(skipped);
        ++summaries;
        const uintptr_t main = u.Gui([&] { return static_cast<uintptr_t>(f.window->winId()); });
        return u.UntilGui(
                   [&] {
                       const QString log = f.LogText();
                       return log.count(heading) == summaries &&
                              log.mid(log.lastIndexOf(heading)).startsWith(line);
                   },
                   QStringLiteral("no summary %1 \"").arg(summaries) + line +
                       "\"; the log: " + u.Gui([&] { return f.LogText(); }),
                   30000) &&
               u.Until(
                   [&] {
                       return u.Gui([&] {
                           return QApplication::activeWindow() == f.window.get() &&
                                  QApplication::focusWidget() == f.List();
                       }) && u.x.FocusedWindow() == main;
                   },
                   "the keyboard is not back on the list after the extraction");
    }
    std::string Written(const std::string& name) const {
        return ReadFile(output + "/" + name).value_or("<missing>");
    }

    const std::vector<Block> blocks = Blocks();
    DesktopFixture f;
    std::string output;
    bool ready = false;
    int summaries = 0; // the extractions' summaries in the log so far
};

} // namespace

class ExtendedSelectionTest : public QObject {
    Q_OBJECT
private slots:
    void clicksAndKeysTakeSeveralRows();
    void extractSelectedWritesTheSelectedBlocks();
};

void ExtendedSelectionTest::clicksAndKeysTakeSeveralRows() {
    Selecting s;
    QVERIFY2(s.ready, qPrintable(s.f.Failure()));
    const bool ok = s.f.Run([&](DesktopUser& u) {
        if (!s.Load(u)) {
            return false;
        }
        if (!s.ClickRow(u, 1) || !s.Expect(u, {2}, 1, "a click")) {
            return false;
        }
        if (!s.ClickRow(u, 3, 1, "Shift_L") || !s.Expect(u, {2, 3, 4}, 3, "Shift+click")) {
            return false;
        }
        if (!s.ClickRow(u, 5, 1, "Control_L") || !s.Expect(u, {2, 3, 4, 6}, 5, "Ctrl+click")) {
            return false;
        }
        if (!s.ClickRow(u, 2, 1, "Control_L") ||
            !s.Expect(u, {2, 4, 6}, 2, "Ctrl+click on a selected row")) {
            return false;
        }
        // A plain click takes one row again; Shift+click extends from it.
        if (!s.ClickRow(u, 4) || !s.Expect(u, {5}, 4, "a plain click after the Ctrl+clicks")) {
            return false;
        }
        if (!s.ClickRow(u, 0, 1, "Shift_L") ||
            !s.Expect(u, {1, 2, 3, 4, 5}, 0, "Shift+click upwards")) {
            return false;
        }
        if (!u.UntilGui([&] { return s.f.Child<QAction>("mnuExtractSelected")->isEnabled(); },
                        "\"Extract selected blocks to folder...\" is off with rows selected")) {
            return false;
        }
        // A right click in the selection keeps it for the popup.
        if (!s.ClickRow(u, 1, 3) ||
            !u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the right click opened no popup") ||
            !s.Expect(u, {1, 2, 3, 4, 5}, 1, "a right click in the selection")) {
            return false;
        }
        u.x.Key("Escape");
        if (!u.UntilGui([] { return QApplication::activePopupWidget() == nullptr; },
                        "Escape did not close the popup")) {
            return false;
        }

        // The keys: a plain move takes one row, Shift with a move extends.
        u.x.Key("Down");
        if (!s.Expect(u, {3}, 2, "Down")) {
            return false;
        }
        u.x.Key("Down", "Shift_L");
        u.x.Key("Down", "Shift_L");
        if (!s.Expect(u, {3, 4, 5}, 4, "Shift+Down twice")) {
            return false;
        }
        u.x.Key("Up", "Shift_L");
        if (!s.Expect(u, {3, 4}, 3, "Shift+Up")) {
            return false;
        }
        u.x.Key("End", "Shift_L");
        if (!s.Expect(u, {3, 4, 5, 6, 7, 8}, 7, "Shift+End")) {
            return false;
        }
        u.x.Key("Home");
        if (!s.Expect(u, {1}, 0, "Home")) {
            return false;
        }
        u.x.Key("a", "Control_L");
        if (!s.Expect(u, {1, 2, 3, 4, 5, 6, 7, 8}, 0, "Ctrl+A")) {
            return false;
        }
        u.x.Key("End");
        return s.Expect(u, {8}, 7, "End after Ctrl+A");
    });
    QVERIFY2(ok, qPrintable(s.f.Failure()));
}

void ExtendedSelectionTest::extractSelectedWritesTheSelectedBlocks() {
    Selecting s;
    QVERIFY2(s.ready, qPrintable(s.f.Failure()));
    const Block& first = s.blocks[0];
    const Block& third = s.blocks[2];
    const Block& seventh = s.blocks[6];
    const bool ok = s.f.Run([&](DesktopUser& u) {
        if (!s.Load(u)) {
            return false;
        }
        // Rows 7, 1 and 3, clicked in that order.
        if (!s.ClickRow(u, 6) || !s.Expect(u, {7}, 6, "a click")) {
            return false;
        }
        if (!s.ClickRow(u, 0, 1, "Control_L") || !s.Expect(u, {1, 7}, 0, "a Ctrl+click")) {
            return false;
        }
        if (!s.ClickRow(u, 2, 1, "Control_L") ||
            !s.Expect(u, {1, 3, 7}, 2, "a second Ctrl+click") ||
            !s.ChooseFromKeyboard(u, "mnuExtractSelected") || !s.ChooseOutputFolder(u) ||
            !s.Summary(u, 3, 0)) {
            return false;
        }
        if (!s.Expect(u, {1, 3, 7}, 2, "the extraction")) {
            return u.Fail("the extraction changed the selection");
        }

        // Again, from a right click in the selection and the item clicked:
        // the files are there, and Return takes the question's default,
        // "Skip them".
        if (!WriteFile(s.output + "/" + first.name, "edited by the user")) {
            return u.Fail("cannot change a written file");
        }
        if (!s.ClickRow(u, 0, 3) ||
            !u.UntilGui([] { return QApplication::activePopupWidget() != nullptr; },
                        "the right click opened no popup")) {
            return false;
        }
        const auto [menu, centre] = u.Gui([] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* action =
                popup != nullptr ? popup->findChild<QAction*>("mnuExtractSelected") : nullptr;
            return action != nullptr ? std::pair{popup, popup->actionGeometry(action).center()}
                                     : std::pair{static_cast<QMenu*>(nullptr), QPoint()};
        });
        if (menu == nullptr) {
            return u.Fail("the popup has no \"Extract selected blocks to folder...\"");
        }
        const std::optional<QPoint> item = u.Aim(menu, centre, "the popup");
        if (!item) {
            return false;
        }
        u.x.MoveTo(*item);
        u.Pause(100);
        u.x.Click(*item);
        if (!s.ChooseOutputFolder(u) ||
            !u.UntilGui([&] { return s.Question() != nullptr; }, "no question about the files")) {
            return false;
        }
        const QString asked = u.Gui([&] { return s.Question()->text(); });
        if (!asked.startsWith(QStringLiteral("3 of the 3 files are already in ") +
                              QString::fromStdString(s.output))) {
            return u.Fail("the question says: " + asked);
        }
        u.x.Key("Return");
        if (!s.Summary(u, 0, 3)) {
            return false;
        }
        if (s.Written(first.name) != "edited by the user") {
            return u.Fail("\"Skip them\" replaced a file");
        }

        // And once more: "Replace them", clicked.
        if (!s.ChooseFromKeyboard(u, "mnuExtractSelected") || !s.ChooseOutputFolder(u) ||
            !u.UntilGui([&] { return s.Question() != nullptr; }, "no question the third time")) {
            return false;
        }
        const QAbstractButton* button = u.Gui([&]() -> QAbstractButton* {
            for (QAbstractButton* candidate : s.Question()->buttons()) {
                if (candidate->text() == QLatin1String("Replace them")) {
                    return candidate;
                }
            }
            return nullptr;
        });
        if (button == nullptr) {
            return u.Fail("the question has no \"Replace them\"");
        }
        const std::optional<QPoint> replace =
            u.Aim(button, u.Gui([&] { return button->rect().center(); }), "\"Replace them\"");
        if (!replace) {
            return false;
        }
        u.x.Click(*replace);
        return s.Summary(u, 3, 0);
    });
    QVERIFY2(ok, qPrintable(s.f.Failure()));
    QStringList written =
        QDir(QString::fromStdString(s.output)).entryList(QDir::Files | QDir::Hidden);
    QStringList expected{QString::fromStdString(first.name), QString::fromStdString(third.name),
                         QString::fromStdString(seventh.name)};
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);
    QVERIFY(s.Written(first.name) == first.bytes);
    QVERIFY(s.Written(third.name) == third.bytes);
    QVERIFY(s.Written(seventh.name) == seventh.bytes);
}

QTEST_MAIN(ExtendedSelectionTest)
#include "ExtendedSelectionTest.moc"
