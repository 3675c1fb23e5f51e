// The text view of one large text block: from the command to the painted
// viewer, the peak memory meanwhile, and the repaint after each of 80 scroll
// steps (jumps through the text, then page steps). The text box is found by
// its object name as a scroll area, whatever widget shows the text.

#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "ChildRun.h"
#include "ViewerScroll.h"
#include "ViewerScrollSamples.h"

#include "ArchiveBuilder.h"

#include "ui/windows/frmText.h"

#include <filesystem>

namespace korvex::bench {

namespace {

std::string Text(int64_t size) {
    std::string text;
    text.reserve(static_cast<std::size_t>(size) + 128);
    int line = 0;
    while (static_cast<int64_t>(text.size()) < size) {
        text += "Line " + std::to_string(++line) +
                ": the quick brown fox jumps over the lazy dog; caf\xE9 \x80 12.50\r\n";
    }
    text.resize(static_cast<std::size_t>(size));
    return text;
}

int KorvexView(const std::vector<std::string>& arguments) {
    const std::string& archive = arguments.at(0);
    BenchWindow w(archive);
    w.Go();
    w.Select(0);
    w.Window().SetViewEnabled(true);
    ViewerScroll run;
    run.open = [&w] {
        w.Window().mnuView_Click();
        return w.Window().Viewer();
    };
    run.view = QStringLiteral("txtText");
    run.waitMs = 600000;
    run.noView = "no viewer with a text box txtText";
    run.notPainted = "the viewer did not paint a scrollable text";
    return run.Run();
}

void DriveView(const BenchOptions& options, Report& report) {
    const int64_t size = options.quick ? 20LL << 20 : 200LL << 20;
    const std::string archive = options.folder + "/view.cfs";
    if (!ArchiveBuilder().Add("big.txt", Text(size)).WriteTo(archive)) {
        report.Failed("writing the text archive");
        return;
    }
    ReportRow row;
    row.kase = "view";
    row.size = size;
    ViewerScrollSamples samples;
    for (int run = 0; run < options.runs; ++run) {
        const auto v = ChildRun::Child(options, "view", {archive});
        if (!v) {
            report.Failed("text view");
            std::filesystem::remove(archive);
            return;
        }
        samples.Add(*v, row);
    }
    std::filesystem::remove(archive);
    samples.Fill(row);
    row.target = "shown <= 3 s, memory growth <= 4 x block, scroll repaint <= 5 ms";
    row.met = row.korvex.Median() <= 3.0 && samples.Growth() <= 4.0 * static_cast<double>(size) &&
              samples.SlowestMs() <= 5.0;
    report.Add(row);
}

const CaseRegistration viewCase("view", 30, DriveView);
const ChildRegistration viewChild("view", KorvexView);

} // namespace

} // namespace korvex::bench
