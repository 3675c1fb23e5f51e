// The preview window over an archive of the test kit's media: what it shows
// is compared with the media room's own decoding of the same block.

#include "Child.h"
#include "GuiFixture.h"

#include "MediaWriters.h"
#include "SmackerWriter.h"

#include "format/ArchiveFile.h"
#include "media/BlockBytes.h"
#include "media/decode/Palette.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaProbe.h"
#include "ui/list/BlockListView.h"
#include "ui/preview/PaletteView.h"
#include "ui/preview/PictureView.h"
#include "ui/preview/PreviewImages.h"
#include "ui/preview/PreviewSound.h"
#include "ui/preview/PreviewWorker.h"
#include "ui/preview/frmPreview.h"
#include "ui/windows/Session.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmText.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

using namespace korvex;
using korvex::test::Child;
using korvex::test::GuiFixture;
using korvex::test::ModelOf;

namespace {

// Rows of the archive.
enum Row { PictureRow, PaletteRow, VideoRow, RawRow, TextRow, DamagedRow, SoundRow, Rows };

// Green differs for all 256 indices, so no two colours are equal and a wrong index shows as a
// wrong colour. Index 17 gives (68, 235, 100); from index 253 on, green wraps round to 255. The
// palette tests compare with what the media room reads back, not with this table.
std::array<uint8_t, 768> Colours() {
    std::array<uint8_t, 768> colours{};
    for (int i = 0; i < 256; ++i) {
        colours[3 * i] = static_cast<uint8_t>(i * 4);       // red 6-bit friendly
        colours[3 * i + 1] = static_cast<uint8_t>(252 - i); // green
        colours[3 * i + 2] = static_cast<uint8_t>((i * 36) & 0xFC);
    }
    return colours;
}

// Writes an archive with one block per Row value, opens it in a window and loads it. Tests then
// drive the preview through Select and Open, while Bytes and FirstFrame read the same blocks
// through a second ArchiveFile, so that expected values do not come from the preview itself.
struct Previewing {
    Previewing() {
        std::vector<uint8_t> indices(30 * 20);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // The pattern repeats after 251 pixels, which does not fit the width of 30: the second
            // row starts with 210, not 0. A picture with rows shifted or mixed up therefore cannot
            // compare equal.
            indices[i] = static_cast<uint8_t>((i * 7) % 251);
        }
        video = SmackerWriter::Sample(32, 16, 6, 0);
        std::string damaged = SmackerWriter::Write(SmackerWriter::Sample(32, 16, 6, 0));
        // Only the first 78 bytes remain, too few to decode. The damaged block test first makes
        // sure that the probe reports an error for them.
        damaged = damaged.substr(0, 78);
        std::string raw;
        for (int i = 0; i < 4000; ++i) {
            // The i / 7 term keeps the bytes from repeating every 256: byte 256 is 36 while byte 0
            // is 0. A wrong offset or width thus reads different values.
            raw += static_cast<char>((i * 131 + i / 7) & 0xFF);
        }
        // Half a second of silence, then half a second of a loud square wave.
        std::vector<int16_t> samples(8000, 0);
        for (std::size_t i = 4000; i < samples.size(); ++i) {
            // The sign changes with each sample, so even a narrow column of the waveform holds
            // both the highest and the lowest value.
            samples[i] = static_cast<int16_t>(i % 2 == 0 ? 20000 : -20000);
        }
        ArchiveBuilder builder;
        // The order must match Row, whose values serve as row numbers. The tests that move with
        // the arrow keys also rely on which blocks are neighbours.
        builder.Add("title.pcx", MediaWriters::Pcx(30, 20, indices, Colours()))
            .Add("game.pal", MediaWriters::VgaPalette(Colours()))
            .Add("intro.smk", SmackerWriter::Write(video))
            .Add("sprite.shp", raw)
            .Add("readme.txt", "Some words of text.\r\n")
            .Add("broken.smk", damaged)
            .Add("beep.aud", MediaWriters::Wav(8000, 1, samples));
        archive = f.WriteArchive("media.cfs", builder);
        f.OpenWindow({archive});
        f.ClickGo();
        // Lets events still pending after the load run before the test goes on.
        QTest::qWait(0);
    }

    BlockListView* List() const { return Child<BlockListView>(*f.window, "lstFiles"); }
    void Select(int row) const { List()->setCurrentIndex(ModelOf(*f.window)->index(row, 0)); }

    // Opens the preview of row with the popup's command and waits for its content.
    frmPreview* Open(int row) {
        // The command acts on the current row, so the selection has to come first.
        Select(row);
        Child<QAction>(*f.window, "mnuPreview")->trigger();
        return WaitContent();
    }
    // Content is null while a decode is under way and after a change of row, so a value found here
    // belongs to the current row. Returns null when there is no preview window or nothing arrives
    // within ten seconds; callers check for that.
    frmPreview* WaitContent() const {
        frmPreview* preview = f.window->Previewer();
        if (preview == nullptr) {
            return nullptr;
        }
        if (!QTest::qWaitFor([&] { return preview->Content() != nullptr; }, 10000)) {
            return nullptr;
        }
        return preview;
    }

    // The block's bytes for the media room, read from the archive.
    media::BlockBytes Bytes(int row) {
        const BlockTables& tables = f.window->CurrentSession().Tables();
        FileError error;
        // Opened on first use and kept open for later calls.
        if (!file.IsOpen() && !file.Open(archive, error)) {
            // The QtTest check macros leave a function with a plain return, which one that returns
            // a value cannot use; qFatal ends the run instead.
            qFatal("cannot open the archive: %s", error.Text.c_str());
        }
        media::BlockBytes bytes;
        // Rows count from 0, blocks from 1: the picture in row 0 is block 1.
        if (!media::BlockBytes::Of(file, tables, row + 1, bytes).IsDone()) {
            qFatal("cannot read block %d", row + 1);
        }
        return bytes;
    }
    // Still pictures go through the video decoder as well, as the PCX test does; the picture is
    // then its first frame.
    media::VideoFrame FirstFrame(int row, media::MediaFormat format) {
        std::unique_ptr<media::VideoDecoder> decoder;
        media::VideoFrame frame;
        // Next is reached only if Open succeeded, because decoder is empty until then.
        if (!media::VideoDecoder::Open(Bytes(row), format, decoder).IsDone() ||
            !decoder->Next(frame).IsDone()) {
            qFatal("the media room cannot decode block %d", row + 1);
        }
        return frame;
    }

    // Declared first and so destroyed last: the archive file below is closed before the fixture
    // goes.
    GuiFixture f;
    SmackerWriter::Video video;
    std::string archive;
    ArchiveFile file;
};

// Every pixel of image as 0xFFRRGGBB against the decoder's frame.
bool SamePixels(const QImage& image, const media::VideoFrame& frame) {
    // Comparing sizes first keeps the loops below within both pictures.
    if (image.width() != frame.Width || image.height() != frame.Height) {
        return false;
    }
    const std::vector<uint8_t> rgb = frame.Rgb24();
    for (int y = 0; y < frame.Height; ++y) {
        for (int x = 0; x < frame.Width; ++x) {
            // Three bytes a pixel, rows without padding: in a picture 30 wide, pixel (2, 1) starts
            // at 3 * (30 + 2) = 96.
            const std::size_t at = 3 * (static_cast<std::size_t>(y) * frame.Width + x);
            // qRgb gives full opacity, so a transparent pixel counts as different too.
            if (image.pixel(x, y) != qRgb(rgb[at], rgb[at + 1], rgb[at + 2])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// The tests act as a user would, by command, key or mouse, and compare the outcome with values
// made independently: a second decoder, or the writer that produced the file. Decoded content
// reaches the window through the event loop, so a check after a change of row or frame has to wait
// for it first.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void pictureShowsTheDecodersPixelsAsIndexed8();
    void paletteShowsItsSwatches();
    void rawPictureUsesTheArchivesPalette();
    void videoStepsAndPlaysTheDecodersFrames();
    void textOffersTheTextAndHexViews();
    void soundShowsItsWaveform();
    void followingTheCurrentRowCancelsThePreviousDecode();
    void aCancelReachesTheDecoderInUse();
    void enterAndDoubleClickOpenItEscapeGivesTheListTheKeyboard();
    void damagedBlockShowsAndLogsTheDecodersDescription();
    void unreadableBlockShowsAndLogsWhy();
};

void PreviewTest::pictureShowsTheDecodersPixelsAsIndexed8() {
    Previewing p;
    frmPreview* preview = p.Open(PictureRow);
    QVERIFY(preview != nullptr);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Korvex v1.1 - title.pcx (preview)"));
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Picture);
    const QImage shown = preview->pictureView->Image();
    // The picture stays in palette indices and is not turned into RGB on its way to the view.
    QCOMPARE(shown.format(), QImage::Format_Indexed8);
    QVERIFY(SamePixels(shown, p.FirstFrame(PictureRow, media::MediaFormat::Pcx)));
    QCOMPARE(preview->lblInfo->text(), QStringLiteral("PCX picture, 30 × 20, 8-bit paletted"));
    QCOMPARE(preview->pictureView->accessibleDescription(), preview->lblInfo->text());
    QCOMPARE(preview->pictureView->accessibleName(), QStringLiteral("Block preview"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(preview);
    QVERIFY(window != nullptr);
    QCOMPARE(window->role(), QAccessible::Window);

    // Nearest-neighbour zoom: at 3× every pixel is a 3 × 3 block of its colour.
    Child<QComboBox>(*preview, "cbbZoom")->setCurrentIndex(3);
    const QRect target = preview->pictureView->Target();
    // The fourth entry of the zoom box is 3×, which makes 30 × 20 pixels 90 × 60.
    QCOMPARE(target.size(), QSize(90, 60));
    const QImage grabbed = preview->pictureView->grab().toImage();
    // The first pixel, the last one and one between, each probed at two corners and an edge of its
    // block, where a smoothing zoom would mix in the neighbours.
    for (const QPoint pixel : {QPoint(0, 0), QPoint(7, 3), QPoint(29, 19)}) {
        for (const QPoint inside : {QPoint(0, 0), QPoint(2, 2), QPoint(1, 2)}) {
            const QPoint at = target.topLeft() + pixel * 3 + inside;
            // Pixel (7, 3) with inside (2, 2) lies 23 to the right of and 11 below the target's
            // corner. The grabbed image is in device pixels, hence the factor.
            QCOMPARE(grabbed.pixel(at * grabbed.devicePixelRatio()), shown.pixel(pixel));
        }
    }
}

void PreviewTest::paletteShowsItsSwatches() {
    Previewing p;
    frmPreview* preview = p.Open(PaletteRow);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Palette);
    media::Palette expected;
    // The expected colours are read from the block by the media room, so any rounding in the
    // palette format applies to both sides.
    QVERIFY(media::Palette::Read(p.Bytes(PaletteRow), media::MediaFormat::PaletteVga, expected)
                .IsDone());
    PaletteView* view = preview->paletteView;
    QCOMPARE(view->Colours(), expected.Colours);
    QCOMPARE(preview->lblInfo->text(), QStringLiteral("VGA palette, 256 colours"));
    const QImage grabbed = view->grab().toImage();
    for (const int index : {0, 17, 128, 255}) {
        const QRect swatch = view->SwatchRect(index);
        // Finding an index from a point must undo finding the rectangle from an index; the pointer
        // check below depends on it.
        QCOMPARE(view->IndexAt(swatch.center()), index);
        QCOMPARE(grabbed.pixel(swatch.center() * grabbed.devicePixelRatio()),
                 expected.Colours[static_cast<std::size_t>(index)]);
    }
    // The swatch under the pointer, with its hex colour.
    QTest::mouseMove(view, view->SwatchRect(17).center());
    // The mask removes the alpha byte, and the field is padded with zeros to six digits. Upper
    // case is applied before the label's own words are added, so those keep their small letters.
    const QString hex = QStringLiteral("%1")
                            .arg(expected.Colours[17] & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .toUpper();
    QCOMPARE(preview->lblStatus->text(), QStringLiteral("Index 17: #") + hex);
}

void PreviewTest::rawPictureUsesTheArchivesPalette() {
    Previewing p;
    frmPreview* preview = p.Open(RawRow);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Raw);
    // The one palette block is offered, and chosen, before greyscale.
    QComboBox* palettes = Child<QComboBox>(*preview, "cbbPalette");
    // Two entries: the archive's palette, then greyscale.
    QCOMPARE(palettes->count(), 2);
    QCOMPARE(palettes->itemText(0), QStringLiteral("game.pal"));
    QCOMPARE(palettes->currentIndex(), 0);
    // 4000 bytes open as 80 × 50, the divisor nearest to 4 : 3.
    QCOMPARE(preview->pictureView->Image().size(), QSize(80, 50));
    // A 40 × 30 sprite opens at its own width; a size of no divisor at 320.
    QCOMPARE(PreviewImages::GuessWidth(1200), 40);
    QCOMPARE(PreviewImages::GuessWidth(64000), 320);
    // 7919 is prime, so no useful width divides it and the fallback applies; the last row is then
    // incomplete.
    QCOMPARE(PreviewImages::GuessWidth(7919), 320);
    // Also prime, but shorter than 320 bytes: the width is the block's own five.
    QCOMPARE(PreviewImages::GuessWidth(5), 5);
    media::Palette game;
    QVERIFY(
        media::Palette::Read(p.Bytes(PaletteRow), media::MediaFormat::PaletteVga, game).IsDone());
    std::string raw(4000, '\0');
    // The returned count shows that the whole block was read, so the comparisons below do not run
    // on leftover zeros.
    QCOMPARE(p.Bytes(RawRow).ReadAt(0, reinterpret_cast<unsigned char*>(raw.data()), 4000),
             int64_t{4000});

    const struct {
        int width;
        int offset;
        int palette; // 0: game.pal, 1: greyscale
    } cases[] = {{320, 0, 0}, {17, 5, 0}, {64, 100, 1}};
    for (const auto& c : cases) {
        // Each setter takes effect at once; the image is read straight afterwards without running
        // the event loop.
        preview->SetRawWidth(c.width);
        preview->SetRawOffset(c.offset);
        preview->SetRawPalette(c.palette);
        const QImage shown = preview->pictureView->Image();
        QCOMPARE(shown.width(), c.width);
        // Only whole rows are shown. At width 320 that is 4000 / 320 = 12 rows with 160 bytes left
        // over; at width 17 and offset 5, 3995 bytes fill exactly 235 rows.
        QCOMPARE(shown.height(), (4000 - c.offset) / c.width);
        for (const QPoint at :
             {QPoint(0, 0), QPoint(c.width - 1, 1), QPoint(3, shown.height() - 1)}) {
            // Width 17 and offset 5 put pixel (3, 234) at byte 5 + 234 * 17 + 3 = 3986. The cast
            // matters because char may be signed, and bytes above 127 would become negative
            // indices.
            const auto index = static_cast<uint8_t>(
                raw[static_cast<std::size_t>(c.offset + at.y() * c.width + at.x())]);
            const QRgb expected = c.palette == 0 ? game.Colours[index] : qRgb(index, index, index);
            QCOMPARE(shown.pixel(at), expected);
        }
    }
    // Right widens by a pixel, Left narrows.
    preview->SetRawWidth(40);
    QTest::keyClick(preview->pictureView, Qt::Key_Right);
    QCOMPARE(preview->pictureView->Image().width(), 41);
    QTest::keyClick(preview->pictureView, Qt::Key_Left);
    // Two steps back from 41 end at 39, so narrowing also goes below the width that was set.
    QTest::keyClick(preview->pictureView, Qt::Key_Left);
    QCOMPARE(preview->pictureView->Image().width(), 39);
}

void PreviewTest::videoStepsAndPlaysTheDecodersFrames() {
    Previewing p;
    frmPreview* preview = p.Open(VideoRow);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Video);
    QCOMPARE(
        preview->lblInfo->text(),
        QStringLiteral("Smacker video, 32 × 16, 6 frames, 10 frames a second, 0 audio tracks"));
    // Builds the expected frame from the data handed to the writer, without any decoder. Numbers
    // count from 0, as FrameShown does.
    const auto framePixels = [&](std::size_t number) {
        media::VideoFrame frame;
        frame.PixelLayout = media::VideoFrame::Layout::Indexed8;
        frame.Width = p.video.Width;
        frame.Height = p.video.Height;
        frame.Pixels = SmackerWriter::Indices(p.video, number);
        for (int i = 0; i < 256; ++i) {
            frame.Colours[static_cast<std::size_t>(i)] =
                SmackerWriter::Colour(p.video, static_cast<uint8_t>(i));
        }
        return frame;
    };
    QVERIFY(SamePixels(preview->pictureView->Image(), framePixels(0)));
    // The frames differ, or stepping would show nothing.
    QVERIFY(SmackerWriter::Indices(p.video, 0) != SmackerWriter::Indices(p.video, 1));

    // Paused, Right and Left step by a frame.
    QSignalSpy shown(preview, &frmPreview::FrameShownChanged);
    QTest::keyClick(preview->pictureView, Qt::Key_Right);
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() == 1; }, 5000));
    QVERIFY(SamePixels(preview->pictureView->Image(), framePixels(1)));
    QTest::keyClick(preview->pictureView, Qt::Key_Right);
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() == 2; }, 5000));
    // Stepping back must give the same pixels as going forward did, although the decoder is
    // already past that frame.
    QTest::keyClick(preview->pictureView, Qt::Key_Left);
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() == 1; }, 5000));
    QVERIFY(SamePixels(preview->pictureView->Image(), framePixels(1)));
    // Frame 1 is the second for the user, and at 10 frames a second it starts at 0.1 seconds.
    QCOMPARE(preview->lblStatus->text(), QStringLiteral("Frame 2 of 6, 0:00.1"));

    // The slider seeks.
    preview->SeekFrame(4);
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() == 4; }, 5000));
    QVERIFY(SamePixels(preview->pictureView->Image(), framePixels(4)));

    // Space plays to the end, one frame after the other, and stops there.
    preview->SeekFrame(0);
    // Frame 0 must have arrived before the spy is cleared, or its signal would end up in the order
    // checked below.
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() == 0; }, 5000));
    shown.clear();
    QTest::keyClick(preview->pictureView, Qt::Key_Space);
    QVERIFY(preview->IsPlaying());
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() == 5; }, 5000));
    QVERIFY(SamePixels(preview->pictureView->Image(), framePixels(5)));
    QList<qint64> order;
    for (const QList<QVariant>& signal : shown) {
        // The signal's first argument is the number of the frame shown.
        order.append(signal.at(0).toLongLong());
    }
    // No frame is skipped, repeated or out of order. Frame 0 is absent because it was on show
    // before playing began.
    QCOMPARE(order, (QList<qint64>{1, 2, 3, 4, 5}));
    // Playing may end a little after the last frame appears, so this is a wait of its own.
    QVERIFY(QTest::qWaitFor([&] { return !preview->IsPlaying(); }, 5000));

    // Space pauses: the frame stays.
    QTest::keyClick(preview->pictureView, Qt::Key_Space);
    QVERIFY(preview->IsPlaying());
    // Frame 5 is still on show from the last run, so a number from 1 to 4 proves that Space
    // started again from the beginning and that playing has moved on.
    QVERIFY(QTest::qWaitFor([&] { return preview->FrameShown() >= 1 && preview->FrameShown() < 5; },
                            5000));
    QTest::keyClick(preview->pictureView, Qt::Key_Space);
    QVERIFY(!preview->IsPlaying());
    const qint64 paused = preview->FrameShown();
    // At 10 frames a second, 400 ms are four frames' time, enough for a pause that did not hold to
    // show.
    QTest::qWait(400);
    QCOMPARE(preview->FrameShown(), paused);
}

void PreviewTest::textOffersTheTextAndHexViews() {
    Previewing p;
    frmPreview* preview = p.Open(TextRow);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Other);
    // The count includes the line end: 19 characters and two bytes for CR and LF.
    QCOMPARE(preview->lblInfo->text(), QStringLiteral("Text, 21 bytes"));
    QTest::mouseClick(Child<QPushButton>(*preview, "cmdText"), Qt::LeftButton);
    // The buttons open the main window's own viewers, for the block in the preview.
    QVERIFY(p.f.window->Viewer() != nullptr);
    QCOMPARE(p.f.window->Viewer()->windowTitle(), QStringLiteral("Korvex v1.1 - readme.txt"));
    QTest::mouseClick(Child<QPushButton>(*preview, "cmdHex"), Qt::LeftButton);
    QVERIFY(p.f.window->HexViewer() != nullptr);
    QCOMPARE(p.f.window->HexViewer()->windowTitle(),
             QStringLiteral("Korvex v1.1 - readme.txt (hex)"));
}

void PreviewTest::soundShowsItsWaveform() {
    Previewing p;
    frmPreview* preview = p.Open(SoundRow);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Audio);
    // 8000 samples at 8000 a second make exactly one second.
    QCOMPARE(preview->lblInfo->text(),
             QStringLiteral("WAV sound, 8000 Hz, 1 channel, 1.00 seconds"));
    // The samples to play are the media room's.
    std::unique_ptr<media::SoundDecoder> decoder;
    media::SoundChunk all;
    QVERIFY(
        media::SoundDecoder::Open(p.Bytes(SoundRow), media::MediaFormat::Wav, 0, decoder).IsDone());
    QVERIFY(decoder->ReadAll(all).IsDone());
    QVERIFY(preview->Content()->Sound != nullptr);
    // Compared sample by sample, so a change of rate or volume on the way would show.
    QCOMPARE(preview->Content()->Sound->Samples, all.Samples);
    // Said where the controls are when there is no output to play it on.
    QCOMPARE(Child<QLabel>(*preview, "lblAudio")->isVisible(), !PreviewSound::Available());
    // The label has its text even while hidden, so this check holds on machines with and without
    // sound.
    QCOMPARE(Child<QLabel>(*preview, "lblAudio")->text(),
             QStringLiteral("No audio output is available."));
    // The silent first half is a flat line, the square wave of +-20000 spans
    // about 61 % of the height, centred.
    const QImage wave = preview->pictureView->Image();
    // Counts the rows of a column that are not background black, which is the height of the wave
    // there.
    const auto lit = [&](int x) {
        int rows = 0;
        for (int y = 0; y < wave.height(); ++y) {
            rows += wave.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
        }
        return rows;
    };
    // These columns stop two short of the middle, and those of the loud half start two after it,
    // since the column at the change may hold both.
    for (const int x : {0, wave.width() / 4, wave.width() / 2 - 2}) {
        QVERIFY2(lit(x) <= 2, qPrintable(QString::number(lit(x))));
    }
    for (const int x : {wave.width() / 2 + 2, wave.width() * 3 / 4, wave.width() - 1}) {
        const int rows = lit(x);
        // 20000 of 32768 is 61 %; the limits of 55 and 67 leave room for rounding and line width.
        QVERIFY2(rows > wave.height() * 55 / 100 && rows < wave.height() * 67 / 100,
                 qPrintable(QString::number(rows)));
        // Together with the height this shows that the wave lies across the middle row and not
        // against an edge.
        QVERIFY(wave.pixel(x, wave.height() / 2) != qRgb(0, 0, 0));
    }
    QTest::keyClick(preview->pictureView, Qt::Key_Space);
    QVERIFY(preview->IsPlaying());
    // Playing has to reach its end whether or not there is an audio output, so nothing here asks
    // PreviewSound.
    QVERIFY(QTest::qWaitFor([&] { return !preview->IsPlaying(); }, 5000));
    QCOMPARE(preview->lblStatus->text(), QStringLiteral("0:01.0 of 0:01.0"));
}

void PreviewTest::followingTheCurrentRowCancelsThePreviousDecode() {
    Previewing p;
    frmPreview* preview = p.Open(VideoRow);
    QVERIFY(preview != nullptr);
    // Holding the job keeps it alive after the preview has let go of it, so its cancelled state
    // can be read and its address cannot be used again for the next job.
    const std::shared_ptr<PreviewJob> video = preview->Job();
    QVERIFY(!video->IsCancelled());
    // The user goes back to the list, the preview stays open.
    p.f.window->activateWindow();
    // Keyboard focus takes effect only in an active window, and activation comes from the window
    // system with a delay.
    QVERIFY(QTest::qWaitForWindowActive(p.f.window.get()));
    p.List()->setFocus();
    // Arrowing up to the palette: the video's job is cancelled at once, in
    // the same call, and the palette follows without another command.
    QTest::keyClick(p.List(), Qt::Key_Up);
    QVERIFY(video->IsCancelled());
    QVERIFY(preview->Job() != video);
    // The old picture goes at once; until the palette arrives there is no content, which is what
    // WaitContent relies on.
    QVERIFY(preview->Content() == nullptr);
    QVERIFY(p.WaitContent() != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Palette);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Korvex v1.1 - game.pal (preview)"));
    // The list kept the keyboard.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.List()));

    // Through several rows quickly: only the last is shown, every other
    // job is cancelled.
    std::vector<std::shared_ptr<PreviewJob>> jobs;
    // From the palette three steps down pass the video and the raw block and end on the text. No
    // events are awaited between them, so the jobs follow each other closely.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(p.List(), Qt::Key_Down);
        jobs.push_back(preview->Job());
    }
    QVERIFY(p.WaitContent() != nullptr);
    QVERIFY(jobs[0]->IsCancelled());
    QVERIFY(jobs[1]->IsCancelled());
    // The last job has finished, which is not the same as cancelled.
    QVERIFY(!jobs[2]->IsCancelled());
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Other);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Korvex v1.1 - readme.txt (preview)"));
    // Leaves time for a late result of a cancelled job to arrive; it must not replace what is
    // shown.
    QTest::qWait(100);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Other);
}

void PreviewTest::aCancelReachesTheDecoderInUse() {
    // The window's cancel stops the worker's decoder, whether it comes while
    // the decoder is in use or before the worker has made it.
    Previewing p;
    for (const bool before : {false, true}) {
        PreviewJob job;
        std::unique_ptr<media::VideoDecoder> decoder;
        QVERIFY(media::VideoDecoder::Open(p.Bytes(VideoRow), media::MediaFormat::Smacker, decoder)
                    .IsDone());
        if (before) {
            // The cancel comes before there is a decoder, so the job has to remember it and pass
            // it on when Use hands one over.
            job.Cancel();
            job.Use(decoder.get(), nullptr);
        } else {
            job.Use(decoder.get(), nullptr);
            job.Cancel();
        }
        media::VideoFrame frame;
        // The decoder itself must report the cancel, and as a kind of its own, not as damaged
        // data.
        QCOMPARE(decoder->Next(frame).Failure, media::MediaOutcome::Kind::Cancelled);
        // The job keeps only a plain pointer, and the decoder, declared later, is destroyed first.
        // Clearing it here leaves the job nothing stale to point at.
        job.Use(nullptr, nullptr);
    }
    // A job cancelled before the worker starts on it decodes nothing.
    PreviewJob cancelled;
    cancelled.Name = "intro.smk";
    cancelled.Bytes = p.Bytes(VideoRow);
    cancelled.Cancel();
    // Called directly on the test's thread, so the result is there on return and no timing is
    // involved.
    const PreviewContentPtr content = PreviewWorker::Decode(cancelled, nullptr);
    // A cancelled decode still returns content, of the failed kind, so the result can be read
    // without a null check.
    QCOMPARE(content->Shown, PreviewContent::View::Failed);
    QCOMPARE(content->Error, QStringLiteral("Cancelled."));
    // And one left alone decodes the video.
    PreviewJob whole;
    whole.Name = "intro.smk";
    whole.Bytes = p.Bytes(VideoRow);
    QCOMPARE(PreviewWorker::Decode(whole, nullptr)->Shown, PreviewContent::View::Video);
}

void PreviewTest::enterAndDoubleClickOpenItEscapeGivesTheListTheKeyboard() {
    Previewing p;
    p.Select(PictureRow);
    p.List()->setFocus();
    QTest::keyClick(p.List(), Qt::Key_Return);
    frmPreview* preview = p.WaitContent();
    QVERIFY(preview != nullptr);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Korvex v1.1 - title.pcx (preview)"));
    // A size chosen by hand, to be recognised when the window opens again. It is read back on the
    // next line because the window may not take exactly what was asked.
    preview->resize(700, 500);
    const QSize size = preview->size();

    // The key goes to the widget that has the focus, as from a real keyboard, or to the preview
    // itself if none has.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                           : static_cast<QWidget*>(preview),
                    Qt::Key_Escape);
    QVERIFY(!preview->isVisible());
    // The focus returns only once the window system has activated the main window.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == p.List(); }, 2000));

    // A double click on a row opens the same window again, at its size.
    p.Select(PaletteRow);
    // visualRect is in the viewport's coordinates, so the double click below is sent to the
    // viewport and not to the list.
    const QRect row = p.List()->visualRect(ModelOf(*p.f.window)->index(PaletteRow, 0));
    QTest::mouseDClick(p.List()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // The same pointer as before: Escape hid the window and did not destroy it, which is how its
    // size is kept.
    QVERIFY(p.WaitContent() == preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->size(), size);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Palette);
}

void PreviewTest::damagedBlockShowsAndLogsTheDecodersDescription() {
    Previewing p;
    const media::MediaFacts facts = media::MediaProbe::Of(p.Bytes(DamagedRow), "broken.smk");
    QVERIFY(facts.Error.has_value());
    const QString description = QString::fromStdString(*facts.Error);
    // Loading has already written to the log. Comparing only what follows this length shows that
    // exactly one entry was added.
    const QString logBefore = p.f.LogText();
    frmPreview* preview = p.Open(DamagedRow);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Failed);
    // The window may add words of its own around the decoder's text; the log entry below is
    // compared in full.
    QVERIFY2(preview->lblInfo->text().contains(description),
             qPrintable(preview->lblInfo->text() + QStringLiteral(" / ") + description));
    QCOMPARE(p.f.LogText().mid(logBefore.size()),
             QStringLiteral("--- Error --------------\nCannot preview \"broken.smk\": ") +
                 description + QLatin1Char('\n'));
    // The window goes on working.
    QTest::keyClick(p.List(), Qt::Key_Up);
    // The row above is the text block, so a failed preview does not keep the next one from being
    // shown.
    QVERIFY(p.WaitContent() != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Other);
}

void PreviewTest::unreadableBlockShowsAndLogsWhy() {
    // A block whose data lies past the archive's end: the reason the other
    // commands give, in the window and the log, and the window shows the
    // next block as ever.
    GuiFixture f;
    ArchiveBuilder builder;
    builder.Add("outside.pcx", "abc");
    // Makes the tables claim an end at 1 GiB, far past the few bytes written. It changes the block
    // added last, so it has to stand before the next Add.
    builder.LastBlock().endOverride = 1 << 30;
    builder.Add("notes.txt", "words");
    f.OpenWindow({f.WriteArchive("outside.cfs", builder)});
    f.ClickGo();
    const QString logBefore = f.LogText();
    Child<BlockListView>(*f.window, "lstFiles")->setCurrentIndex(ModelOf(*f.window)->index(0, 0));
    Child<QAction>(*f.window, "mnuPreview")->trigger();
    frmPreview* preview = f.window->Previewer();
    QVERIFY(preview != nullptr);
    // Checked without waiting: for a block that cannot be read, the content is there when the
    // command returns.
    QVERIFY(preview->Content() != nullptr);
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Failed);
    const QString reason = preview->Content()->Error;
    // Either wording will do, as long as it says that the data lies beyond the archive.
    QVERIFY2(reason.contains(QStringLiteral("outside")) || reason.contains(QStringLiteral("past")),
             qPrintable(reason));
    // Content, label and log carry the same reason word for word.
    QCOMPARE(preview->lblInfo->text(), reason);
    QCOMPARE(f.LogText().mid(logBefore.size()),
             QStringLiteral("--- Error --------------\nCannot preview \"outside.pcx\": ") + reason +
                 QLatin1Char('\n'));
    // The next block lies within the archive, so the same window has to show it normally.
    QTest::keyClick(Child<BlockListView>(*f.window, "lstFiles"), Qt::Key_Down);
    QVERIFY(QTest::qWaitFor([&] { return preview->Content() != nullptr; }, 10000));
    QCOMPARE(preview->Content()->Shown, PreviewContent::View::Other);
}

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
