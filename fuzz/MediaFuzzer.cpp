// libFuzzer target: the input is one block's data. The media room
// identifies it, probes it and runs its video and sound decoders to the end
// (seeking once), reading the input through BlockBytes as it reads an
// archive's block. The last byte picks the block's name, so the extension
// rule is fuzzed too. Every outcome must be a value with a description when
// it is a failure, and every frame must hold the pixels it claims; anything
// else aborts the run so libFuzzer keeps the input.

#include "media/BlockBytes.h"
#include "media/decode/SoundDecoder.h"
#include "media/decode/VideoDecoder.h"
#include "media/identify/MediaIdentity.h"
#include "media/identify/MediaProbe.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace korvex::media;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void Check(const MediaOutcome& outcome, const char* where) {
    if (outcome.IsFailed() && outcome.Description.empty()) {
        Fail(std::string(where) + ": a failure without a description");
    }
}

void Decode(const BlockBytes& bytes, MediaFormat format) {
    std::unique_ptr<VideoDecoder> video;
    const MediaOutcome opened = VideoDecoder::Open(bytes, format, video);
    Check(opened, "opening the video");
    if (opened.IsDone()) {
        for (int i = 0; i < 64; ++i) {
            VideoFrame frame;
            const MediaOutcome next = video->Next(frame);
            Check(next, "a frame");
            if (!next.IsDone()) {
                break;
            }
            const std::size_t each = frame.PixelLayout == VideoFrame::Layout::Indexed8 ? 1 : 4;
            if (frame.Pixels.size() !=
                static_cast<std::size_t>(frame.Width) * frame.Height * each) {
                Fail("a frame's pixels are not its size");
            }
        }
        Check(video->SeekFrame(0), "seeking");
    }
    std::unique_ptr<SoundDecoder> sound;
    const MediaOutcome soundOpened = SoundDecoder::Open(bytes, format, 0, sound);
    Check(soundOpened, "opening the sound");
    if (soundOpened.IsDone()) {
        SoundChunk all;
        Check(sound->ReadAll(all), "the sound");
        if (all.Channels <= 0 || all.Samples.size() % static_cast<std::size_t>(all.Channels) != 0) {
            Fail("samples that are not whole sample frames");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const char* const names[] = {"block.bin",  "intro.smk", "title.pcx", "face.tga",
                                        "speech.aud", "game.pal",  "notes.txt", "song.ogg"};
    const char* name = size > 0 ? names[data[size - 1] % 8] : names[0];
    const int descriptor = ::memfd_create("media", MFD_CLOEXEC);
    if (descriptor < 0 ||
        (size > 0 && ::write(descriptor, data, size) != static_cast<ssize_t>(size))) {
        Fail("cannot make the input's file");
    }
    BlockBytes bytes;
    if (!BlockBytes::OfDescriptor(descriptor, 0, static_cast<int64_t>(size), bytes).IsDone()) {
        Fail("cannot open the input's file");
    }
    ::close(descriptor);

    const MediaFacts facts = MediaProbe::Of(bytes, name);
    if (facts.Error && facts.Error->empty()) {
        Fail("a probe error without a description");
    }
    const MediaIdentity identity = MediaIdentity::Of(bytes, name);
    if (identity.Format != facts.Format) {
        Fail("the probe and the identity disagree");
    }
    if (identity.Refused.IsDone()) {
        Decode(bytes, identity.Format);
    }
    return 0;
}
