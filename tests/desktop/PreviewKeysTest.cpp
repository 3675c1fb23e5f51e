// The preview under a window manager, used by real keys: Enter on a video's
// row opens it with the keyboard in it, Space plays (the frames change) and
// stops it, and Escape closes it and gives the keyboard back to the list.

#include "DesktopFixture.h"

#include "SmackerWriter.h"

#include "ui/preview/PictureView.h"
#include "ui/preview/frmPreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <string>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

// Its count in the log tells the test that a load has run; exactly one entry is expected, as the
// archive is loaded once.
const QString Loaded = QStringLiteral("--- File info loaded ---");

} // namespace

class PreviewKeysTest : public QObject {
    Q_OBJECT
private slots:
    void enterPlaysSpaceStopsEscapeReturns();
};

void PreviewKeysTest::enterPlaysSpaceStopsEscapeReturns() {
    DesktopFixture f;
    ArchiveBuilder builder;
    // 40 frames at 10 a second: four seconds of play.
    builder.Add("intro.smk", SmackerWriter::Write(SmackerWriter::Sample(64, 32, 40, 0)))
        .Add("notes.txt", "a few words");
    QVERIFY2(f.OpenWindow({f.WriteArchive("preview.cfs", builder)}), qPrintable(f.Failure()));
    // Set on the first successful poll after Enter and used by each later step, so it lives
    // outside the lambda that finds it.
    frmPreview* preview = nullptr;
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        // Both waits must pass before the next keys: with the focus elsewhere, Home and Return
        // would not reach the list.
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run") ||
            !u.UntilGui([&] { return QApplication::focusWidget() == f.List(); },
                        "the load did not end with the keyboard on the list")) {
            return false;
        }
        // Home goes to the first row, intro.smk, because it was added to the archive before
        // notes.txt.
        u.x.Key("Home");
        u.x.Key("Return");
        if (!u.UntilGui(
                [&] {
                    // Looked up again on each poll, since the window may not exist until the
                    // program has handled Enter.
                    preview = qobject_cast<frmPreview*>(DesktopFixture::TopLevel("frmPreview"));
                    return preview != nullptr && preview->isVisible() &&
                           preview->Content() != nullptr &&
                           preview->Content()->Shown == PreviewContent::View::Video &&
                           QApplication::activeWindow() == preview &&
                           QApplication::focusWidget() ==
                               static_cast<QWidget*>(preview->pictureView);
                },
                "Enter did not open the video's preview with the keyboard in it")) {
            return false;
        }
        // Qt's idea of the focus is not enough: real keys go where the X server sends them, so the
        // server is asked about the same window too.
        const uintptr_t id = u.Gui([&] { return static_cast<uintptr_t>(preview->winId()); });
        if (!u.Until([&] { return u.x.FocusedWindow() == id && u.x.Viewable(id); },
                     "the preview does not have the X input focus")) {
            return false;
        }
        // Starting from frame 0 makes the later wait for frame 3 proof that at least three frames
        // went by.
        if (u.Gui([&] { return preview->FrameShown(); }) != 0) {
            return u.Fail(QStringLiteral("the preview did not start at the first frame"));
        }
        u.x.Key("space");
        if (!u.UntilGui([&] { return preview->IsPlaying() && preview->FrameShown() >= 3; },
                        "Space did not play: the frames did not change")) {
            return false;
        }
        u.x.Key("space");
        if (!u.UntilGui([&] { return !preview->IsPlaying(); }, "Space did not stop it")) {
            return false;
        }
        // At 10 frames a second, a video still running would move on about five frames in the 500
        // ms pause. Frames count from 0, so 39 is the last of the 40: reaching it would mean the
        // video may have ended by itself, not by Space.
        const qint64 stopped = u.Gui([&] { return preview->FrameShown(); });
        u.Pause(500);
        const qint64 later = u.Gui([&] { return preview->FrameShown(); });
        if (later != stopped || later >= 39) {
            return u.Fail(QStringLiteral("stopped at frame %1, then frame %2 was shown")
                              .arg(stopped)
                              .arg(later));
        }
        u.x.Key("Escape");
        // The focus is checked only once the preview is hidden; the preview object is still read
        // here, so it must outlive its closing.
        return u.UntilGui([&] { return !preview->isVisible(); },
                          "Escape did not close the preview") &&
               u.UntilGui(
                   [&] {
                       return QApplication::activeWindow() == f.window.get() &&
                              QApplication::focusWidget() == f.List();
                   },
                   "the keyboard did not come back to the list");
    });
    // QVERIFY2 returns from the enclosing void function when it fails, so the lambda reports
    // through its bool and the check is made here.
    QVERIFY2(ok, qPrintable(f.Failure()));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(PreviewKeysTest)
#include "PreviewKeysTest.moc"
