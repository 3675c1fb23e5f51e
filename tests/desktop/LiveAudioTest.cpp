// The preview's sound on a real sound server: session.sh --sound starts a
// PulseAudio server of the session's own with a null sink; the sink's
// monitor is recorded (parec) while the preview of a sine tone plays, and
// what was recorded must be the tone, not silence. Where no server could
// start the test skips, saying why.

#include "DesktopFixture.h"

#include "ui/preview/PreviewSound.h"
#include "ui/preview/frmPreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace korvex;
using korvex::ArchiveBuilder;
using korvex::test::DesktopFixture;
using korvex::test::DesktopUser;

namespace {

const QString Loaded = QStringLiteral("--- File info loaded ---");
constexpr int Tone = 440;     // Hz
constexpr int Rate = 22050;   // the recording's samples a second
constexpr int Silence = 1000; // below this a sample counts as silence

// A WAV of the tone that ffmpeg writes; empty when it could not.
std::string SineWav(const std::string& path) {
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=" + std::to_string(Tone) +
        ":duration=4:sample_rate=" + std::to_string(Rate) + " -c:a pcm_s16le '" + path +
        "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the recording holds: how long it is loud, and the frequency its zero
// crossings give over that part.
struct Heard {
    double loudSeconds = 0;
    double frequency = 0;
    int peak = 0;
    double startSeconds = 0; // where the loud part starts in the recording
    double totalSeconds = 0;
};

Heard Listen(const QByteArray& raw) {
    std::vector<int16_t> samples(static_cast<std::size_t>(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    Heard heard;
    heard.totalSeconds = static_cast<double>(samples.size()) / Rate;
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const int level = std::abs(static_cast<int>(samples[i]));
        heard.peak = std::max(heard.peak, level);
        if (level > Silence) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) {
        return heard;
    }
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    heard.loudSeconds = static_cast<double>(last - first) / Rate;
    heard.startSeconds = static_cast<double>(first) / Rate;
    heard.frequency = crossings / 2.0 / heard.loudSeconds;
    return heard;
}

} // namespace

class LiveAudioTest : public QObject {
    Q_OBJECT
private slots:
    void previewPlaysTheToneOnTheSoundServer();
};

void LiveAudioTest::previewPlaysTheToneOnTheSoundServer() {
    const char* missing = std::getenv("KORVEX_NO_SOUND_SERVER");
    const char* sink = std::getenv("KORVEX_SOUND_SINK");
    if (missing != nullptr || sink == nullptr) {
        QSKIP(qPrintable(QStringLiteral("no sound server: %1")
                             .arg(missing != nullptr
                                      ? QString::fromLocal8Bit(missing)
                                      : QStringLiteral("not run by session.sh --sound"))));
    }
    QVERIFY2(PreviewSound::Available(),
             "the sound server runs, but Qt finds no audio output on it");
    DesktopFixture f;
    const std::string tone = SineWav(f.dir.File("tone.wav"));
    if (tone.empty()) {
        QSKIP("ffmpeg is missing: no tone to play");
    }
    ArchiveBuilder builder;
    builder.Add("tone.wav", tone).Add("notes.txt", "a few words");
    QVERIFY2(f.OpenWindow({f.WriteArchive("sound.cfs", builder)}), qPrintable(f.Failure()));

    const QString recording = QString::fromStdString(f.dir.File("heard.raw"));
    frmPreview* preview = nullptr;
    const bool ok = f.Run([&](DesktopUser& u) {
        u.x.Key("space"); // "Go"
        if (!u.UntilGui([&] { return f.LogEntries(Loaded) == 1; }, "the load did not run") ||
            !u.UntilGui([&] { return QApplication::focusWidget() == f.List(); },
                        "the load did not end with the keyboard on the list")) {
            return false;
        }
        u.x.Key("Home");
        u.x.Key("Return");
        if (!u.UntilGui(
                [&] {
                    preview = qobject_cast<frmPreview*>(DesktopFixture::TopLevel("frmPreview"));
                    return preview != nullptr && preview->isVisible() &&
                           preview->Content() != nullptr &&
                           preview->Content()->Shown == PreviewContent::View::Audio &&
                           preview->Content()->Sound != nullptr &&
                           QApplication::activeWindow() == preview;
                },
                "Enter did not open the sound's preview")) {
            return false;
        }
        if (u.Gui([&] { return preview->lblAudio->isVisible(); })) {
            return u.Fail(QStringLiteral("the preview says there is no audio output"));
        }
        const uintptr_t id = u.Gui([&] { return static_cast<uintptr_t>(preview->winId()); });
        if (!u.Until([&] { return u.x.FocusedWindow() == id && u.x.Viewable(id); },
                     "the preview does not have the X input focus")) {
            return false;
        }
        // The monitor of the session's null sink, as 16-bit mono; the
        // recorder lives on this thread and is stopped on every way out.
        struct Recorder {
            QProcess process;
            ~Recorder() {
                process.terminate();
                process.waitForFinished(5000);
            }
        } stopping;
        QProcess& recorder = stopping.process;
        recorder.setStandardOutputFile(recording);
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("--device=%1.monitor").arg(QString::fromLocal8Bit(sink)),
                        QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(Rate),
                        QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                        QStringLiteral("--latency-msec=20")});
        if (!recorder.waitForStarted(5000)) {
            return u.Fail(QStringLiteral("parec did not start: %1").arg(recorder.errorString()));
        }
        // Recording once the first tenth of a second of the sink's silence
        // is in the file.
        if (!u.Until([&] { return QFile(recording).size() >= Rate / 10 * 2; },
                     "parec records nothing")) {
            return false;
        }
        u.x.Key("space");
        if (!u.UntilGui([&] { return preview->IsPlaying(); }, "Space did not play the sound")) {
            return false;
        }
        u.Pause(2000);
        u.x.Key("space");
        if (!u.UntilGui([&] { return !preview->IsPlaying(); }, "Space did not stop the sound")) {
            return false;
        }
        // What the sink still held reaches the monitor.
        u.Pause(500);
        return true;
    });
    QVERIFY2(ok, qPrintable(f.Failure()));

    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Heard heard = Listen(file.readAll());
    const QString said = QStringLiteral("loud for %1 s from %2 s of %3 s at %4 Hz, peak %5")
                             .arg(heard.loudSeconds)
                             .arg(heard.startSeconds)
                             .arg(heard.totalSeconds)
                             .arg(heard.frequency)
                             .arg(heard.peak);
    qInfo("%s", qPrintable(said));
    // About two seconds played; the sine of ffmpeg is at an eighth of full
    // scale (4096), so well above the silence threshold.
    QVERIFY2(heard.loudSeconds >= 1.0, qPrintable(said));
    QVERIFY2(std::abs(heard.frequency - Tone) <= Tone * 0.05, qPrintable(said));
}

QTEST_MAIN(LiveAudioTest)
#include "LiveAudioTest.moc"
