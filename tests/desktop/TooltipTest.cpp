// Text that does not fit is never lost: resting the real mouse pointer on an
// elided cell of the block list or on the path list shows the whole text.

#include "DesktopFixture.h"

#include "ui/widgets/PathComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QToolTip>

#include <optional>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

// 28 wide letters and ".spr": 32 characters, wider than the name column.
const std::string LongName = std::string(28, 'W') + ".spr";
constexpr int Blocks = 100001;

} // namespace

class TooltipTest : public QObject {
    Q_OBJECT
private slots:
    void elidedTextShowsInFullOnHover();
};

void TooltipTest::elidedTextShowsInFullOnHover() {
    DesktopFixture f;
    ArchiveBuilder builder;
    for (int i = 1; i < Blocks; ++i) {
        builder.Add("b" + std::to_string(i) + ".dat", "d");
    }
    builder.Add(LongName, "sprite");
    // A long path: the path list shows only its start.
    const std::string folder = f.dir.File(
        "a folder whose name is far too long to fit into the path list of the main window");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/archive.cfs";
    QVERIFY(builder.WriteTo(path));
    QVERIFY2(f.OpenWindow({path}), qPrintable(f.Failure()));
    QAbstractItemView* list = f.List();
    auto* paths = f.Child<QComboBox>("cbbPath");

    struct Hover {
        const char* what;
        int row; // -1: the path list
        int column;
        QString expected; // empty: no tooltip
    };
    const QList<Hover> hovers = {
        {"a 32-character name", Blocks - 1, 0, QString::fromStdString(LongName)},
        // The Block column widens to the largest number after the load.
        {"block number 100000, not cut", Blocks - 2, 1, QString()},
        {"block number 100001, not cut", Blocks - 1, 1, QString()},
        {"a short name that fits", Blocks - 2, 0, QString()},
        {"the path list", -1, 0,
         QString::fromStdString(path) + QLatin1Char('\n') + PathComboBox::AddHint()},
    };

    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"; the last row is selected and shown
        if (!u.UntilGui([&] { return list->model()->rowCount() == Blocks; }, "no load", 60000) ||
            !u.UntilGui([&] { return QApplication::activeWindow() == f.window.get(); },
                        "the main window is not active after the load")) {
            return false;
        }
        // The log, which has no tooltips.
        const auto* log = u.Gui([&] { return f.Child<QWidget>("txtLog"); });
        for (const Hover& hover : hovers) {
            const QString what = QString::fromLatin1(hover.what);
            // Aimed once the screen shows the window there: a pointer that
            // comes to rest on a cell while another window passes over it
            // (the load's progress window, framed late by a busy mutter)
            // gets back to the cell only by a crossing, and Qt starts a
            // tooltip on the pointer's motion, not on a crossing.
            const std::optional<QPoint> away =
                u.Aim(log, u.Gui([&] { return log->rect().center(); }), what);
            if (!away) {
                return false;
            }
            u.x.MoveTo(*away);
            if (!u.UntilGui([] { return !QToolTip::isVisible(); }, "a tooltip stayed up")) {
                return u.Fail(what + ": before, the tooltip \"" +
                              u.Gui([] { return QToolTip::text(); }) + "\" stayed up");
            }
            const QWidget* target = hover.row < 0 ? static_cast<QWidget*>(paths) : list->viewport();
            const QPoint local = u.Gui([&] {
                if (hover.row < 0) {
                    return paths->rect().center();
                }
                return list->visualRect(list->model()->index(hover.row, hover.column)).center();
            });
            const std::optional<QPoint> point = u.Aim(target, local, what);
            if (!point) {
                return false;
            }
            u.x.MoveTo(*point);
            if (hover.expected.isEmpty()) {
                u.Pause(1500); // well past the tooltip delay
                const QString shown =
                    u.Gui([] { return QToolTip::isVisible() ? QToolTip::text() : QString(); });
                if (!shown.isEmpty()) {
                    return u.Fail(what + ": a tooltip \"" + shown + "\" on text that fits");
                }
                continue;
            }
            if (!u.UntilGui([] { return QToolTip::isVisible(); }, what + ": no tooltip")) {
                return false;
            }
            const QString shown = u.Gui([] { return QToolTip::text(); });
            if (shown != hover.expected) {
                return u.Fail(what + ": the tooltip shows \"" + shown + "\"");
            }
        }
        return true;
    });
    QVERIFY2(ok, qPrintable(f.Failure()));
}

QTEST_MAIN(TooltipTest)
#include "TooltipTest.moc"
