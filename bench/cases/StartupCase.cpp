// Start-up: from starting the process to the first painted main window, as
// the program does it (the settings read, or written when missing, then the
// window), beside a process that shows a bare Qt window of the same size.
// Both are this program, so they load the same libraries.

#include "BenchPrompts.h"
#include "BenchRegistry.h"
#include "ChildRun.h"
#include "PaintWatch.h"

#include "app/StartUp.h"
#include "settings/AppInfo.h"
#include "ui/geometry/Twips.h"
#include "ui/list/Icons.h"
#include "ui/windows/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <filesystem>

namespace korvex::bench {

namespace {

// Lets events run until the widget has painted; false after a minute.
bool WaitForPaint(QWidget& widget) {
    PaintWatch painted(widget);
    QElapsedTimer clock;
    clock.start();
    while (!painted.Painted() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
    }
    return painted.Painted();
}

int KorvexStartUp(const std::vector<std::string>& arguments) {
    // What main() does after making the application.
    QApplication::setApplicationName(
        QString::fromLatin1(AppInfo::Title.data(), static_cast<qsizetype>(AppInfo::Title.size())));
    QApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION_STRING));
    QApplication::setWindowIcon(Icons::Program());
    Settings settings;
    BenchPrompts prompts;
    const std::unique_ptr<frmMain> window = StartUp(arguments.at(0), settings, prompts);
    if (!window || !WaitForPaint(*window)) {
        return 1;
    }
    ChildRun::Report({{"shown_at", ChildRun::Now()}});
    return 0;
}

int BareStartUp(const std::vector<std::string>&) {
    // A window with one line of text: what any window that shows text costs,
    // the font set-up included.
    QWidget window;
    window.resize(Twips::Size(6495, 4980));
    window.setWindowTitle(QStringLiteral("Korvex"));
    QLabel label(QStringLiteral("Korvex"), &window);
    label.move(8, 8);
    window.show();
    if (!WaitForPaint(window)) {
        return 1;
    }
    ChildRun::Report({{"shown_at", ChildRun::Now()}});
    return 0;
}

void DriveStartUp(const BenchOptions& options, Report& report) {
    const std::string folder = options.folder + "/startup";
    std::filesystem::create_directories(folder);
    // The first run writes the default settings file; it and one bare run
    // are not counted, so both sides find the font and library caches warm.
    if (!ChildRun::Child(options, "startup", {folder}) ||
        !ChildRun::Child(options, "startup-bare", {})) {
        report.Failed("start-up");
        return;
    }
    ReportRow row;
    row.kase = "startup";
    row.baselineName = "bare Qt window";
    const int runs = std::max(options.runs, 15);
    for (int run = 0; run < runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool korvex = (run + side) % 2 == 0;
            const auto v = korvex ? ChildRun::Child(options, "startup", {folder})
                                  : ChildRun::Child(options, "startup-bare", {});
            if (!v) {
                report.Failed("start-up");
                return;
            }
            (korvex ? row.korvex : row.baseline).Add(v->at("shown_at") - v->at("started_at"));
        }
    }
    row.target = "ratio <= 1.05";
    row.met = *row.Ratio() <= 1.05;
    report.Add(row);
}

const CaseRegistration startUpCase("startup", 40, DriveStartUp);
const ChildRegistration startUpChild("startup", KorvexStartUp);
const ChildRegistration bareChild("startup-bare", BareStartUp);

} // namespace

} // namespace korvex::bench
