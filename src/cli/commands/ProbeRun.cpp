// The probe itself, on the media room: built into korvex-cli-media only.
#include "cli/commands/ProbeCommand.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LoadedArchive.h"
#include "cli/output/Diagnostics.h"
#include "cli/output/DisplayName.h"

#include "format/ArchiveFile.h"
#include "format/Cp1252Utf8.h"
#include "media/BlockBytes.h"
#include "media/identify/BlockHeads.h"
#include "media/identify/MediaIdentity.h"
#include "media/identify/MediaProbe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

using media::MediaFacts;
using media::MediaType;

// The blocks are read through the one descriptor of whole (the archive's
// bytes), their first bytes through heads.
MediaFacts Probe(const ArchiveFile& archive, const BlockTables& tables, int32_t block,
                 const media::BlockBytes& whole, media::BlockHeads& heads) {
    // A failure comes back in facts.Error instead of ending the run, so an unreadable block is
    // listed with its reason and the loop in Run goes on to the next one.
    MediaFacts facts;
    media::BlockBytes bytes;
    const media::MediaOutcome opened = media::BlockBytes::Of(archive, tables, block, whole, bytes);
    if (!opened.IsDone()) {
        facts.Error = opened.Description;
        return facts;
    }
    unsigned char head[media::MediaIdentity::HeadSize];
    // A negative result is a negated errno. Otherwise it is the count of bytes read, which must go
    // along to MediaProbe::Of, since head is not initialised beyond it.
    const int64_t got = heads.Read(bytes, head, media::MediaIdentity::HeadSize);
    if (got < 0) {
        facts.Error =
            "Cannot read the block: " + std::string(std::strerror(static_cast<int>(-got))) + ".";
        return facts;
    }
    // Ctrl-C stops a long sound at its next chunk. The lines before a sound
    // are out before it is decoded.
    return media::MediaProbe::Of(bytes, head, static_cast<std::size_t>(got), tables.NameOf(block),
                                 [] {
                                     std::fflush(stdout);
                                     return Interrupt::Requested();
                                 });
}

// Three decimals at most, without trailing zeros: 29.97 is printed as 29.970 and shown as 29.97.
// For 100 the text is 100.000; the erase stops at the point, so the zeros of the whole part stay,
// and the bare point is then dropped.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string shown = text;
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

// "320x200, 150 frames, 15 fps, 10 s, 1 sound track, 22050 Hz, mono".
std::string FactsText(const MediaFacts& facts) {
    // Each fact is tested for being present, not for being non-zero, so a count of 0 frames is
    // shown. Only the frame rate and the duration must also be above zero.
    std::vector<std::string> parts;
    if (facts.Width && facts.Height) {
        parts.push_back(std::to_string(*facts.Width) + "x" + std::to_string(*facts.Height));
    }
    if (facts.Frames) {
        parts.push_back(std::to_string(*facts.Frames) +
                        (*facts.Frames == 1 ? " frame" : " frames"));
    }
    if (facts.FrameRate && *facts.FrameRate > 0) {
        parts.push_back(Number(*facts.FrameRate) + " fps");
    }
    if (facts.Duration && *facts.Duration > 0) {
        parts.push_back(Number(*facts.Duration) + " s");
    }
    if (facts.AudioTracks) {
        parts.push_back(std::to_string(*facts.AudioTracks) +
                        (*facts.AudioTracks == 1 ? " sound track" : " sound tracks"));
    }
    if (facts.SampleRate) {
        parts.push_back(std::to_string(*facts.SampleRate) + " Hz");
    }
    if (facts.Channels) {
        parts.push_back(*facts.Channels == 1   ? std::string("mono")
                        : *facts.Channels == 2 ? std::string("stereo")
                                               : std::to_string(*facts.Channels) + " channels");
    }
    if (facts.Colours) {
        parts.push_back(std::to_string(*facts.Colours) + " colours");
    }
    if (facts.Error) {
        parts.push_back("error: " + *facts.Error);
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// The keys come out in the order they are added here, and an absent fact has no key at all rather
// than a null. Unlike in FactsText, a frame rate or duration of 0 is written too.
nlohmann::ordered_json FactsJson(const BlockTables& tables, int32_t block,
                                 const MediaFacts& facts) {
    nlohmann::ordered_json object = {
        {"block", block},
        {"name", Cp1252ToUtf8(tables.NameOf(block))},
        {"kind", MediaType::KindName(facts.Kind)},
        {"format", MediaType::FormatName(facts.Format)},
    };
    if (facts.Width) {
        object["width"] = *facts.Width;
    }
    if (facts.Height) {
        object["height"] = *facts.Height;
    }
    if (facts.Frames) {
        object["frames"] = *facts.Frames;
    }
    if (facts.FrameRate) {
        object["frame_rate"] = *facts.FrameRate;
    }
    if (facts.AudioTracks) {
        object["audio_tracks"] = *facts.AudioTracks;
    }
    if (facts.SampleRate) {
        object["sample_rate"] = *facts.SampleRate;
    }
    if (facts.Channels) {
        object["channels"] = *facts.Channels;
    }
    if (facts.Duration) {
        object["duration"] = *facts.Duration;
    }
    if (facts.Colours) {
        object["colours"] = *facts.Colours;
    }
    if (facts.Error) {
        object["error"] = *facts.Error;
    }
    return object;
}

// True means that stdio took the text, perhaps only into its buffer. A full disk or closed pipe
// may show up at a later flush, which is why Run checks fflush and ferror at the end as well.
bool Put(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// The array's elements dumped with an indent of two, each line two places
// further in, as the other commands' arrays are.
std::string Indented(const std::string& text) {
    // The first line gets its indent here and every later one after its line break. The dumped
    // text does not end in a line break, so no stray blanks are left behind the closing brace.
    std::string out = "  ";
    for (const char c : text) {
        out.push_back(c);
        if (c == '\n') {
            out += "  ";
        }
    }
    return out;
}

} // namespace

int ProbeCommand::Run(const Options& options) {
    Interrupt::Install();
    LoadedArchive loaded;
    std::string error;
    if (!loaded.Load(options.archive, error)) {
        // Loading can be cut short by Ctrl-C. That ends with the interrupt's own status and
        // without an error message.
        if (Interrupt::Requested()) {
            return Interrupt::ExitStatus();
        }
        Diagnostics::Error(error);
        return ExitFailed;
    }
    const BlockTables& tables = loaded.Tables();
    ArchiveFile archive;
    FileError failure;
    // When the tables name an archive file, the blocks are read from that one; otherwise from the
    // path on the command line.
    if (!archive.Open(tables.ArchivePath.empty() ? options.archive : tables.ArchivePath, failure)) {
        Diagnostics::Error(failure.Text);
        return ExitFailed;
    }
    bool missing = false;
    std::vector<int32_t> chosen;
    if (options.selection.Empty()) {
        // Block numbers start at 1, so the last one equals the number of rows.
        for (int32_t block = 1; block <= loaded.Rows(); ++block) {
            chosen.push_back(block);
        }
    } else {
        // A choice that cannot be found does not stop the run: the blocks that were found are
        // still probed, and missing only turns the exit status into a failure at the end.
        chosen = options.selection.Resolve(tables, loaded.Rows(), missing);
    }

    int32_t highest = 0;
    for (const int32_t block : chosen) {
        highest = std::max(highest, block);
    }
    // The column is never narrower than its heading, Block: a highest number of 42 gives 5, one of
    // 1234567 gives 7. The heading and the rows use the same width.
    const int blockWidth = std::max(5, static_cast<int>(std::to_string(highest).size()));
    bool written = true;
    if (options.format == Format::Table) {
        char line[64];
        std::snprintf(line, sizeof line, "%*s  %-8s %-13s %s\n", blockWidth, "Block", "Kind",
                      "Format", "Facts");
        written = Put(line);
    } else if (options.format == Format::Json) {
        // The array is written piece by piece so that blocks appear as they are probed. An empty
        // selection is opened and closed at once, and the closing bracket after the loop is then
        // left out.
        written = Put(chosen.empty() ? "[]\n" : "[\n");
    }
    bool first = true;
    media::BlockBytes whole;
    // Failing here is not fatal: whole goes back to its default state and the loop still runs.
    // This has to be settled before heads is built from it.
    if (!media::BlockBytes::OfDescriptor(archive.File().Descriptor(), 0, archive.Size(), whole)
             .IsDone()) {
        whole = media::BlockBytes();
    }
    media::BlockHeads heads(whole);
    auto flushed = std::chrono::steady_clock::now();
    for (const int32_t block : chosen) {
        // Leaving the loop on an interrupt still lets the JSON array be closed below, so what was
        // printed parses even when no block was done. After a failed write nothing more is put
        // out.
        if (!written || Interrupt::Requested()) {
            break;
        }
        const MediaFacts facts = Probe(archive, tables, block, whole, heads);
        switch (options.format) {
        case Format::Table: {
            char start[96];
            std::snprintf(start, sizeof start, "%*d  %-8s %-13s ", blockWidth, block,
                          std::string(MediaType::KindName(facts.Kind)).c_str(),
                          std::string(MediaType::FormatName(facts.Format)).c_str());
            std::string text = start + FactsText(facts);
            // A block without facts would otherwise end in the blanks that pad the format column.
            text.erase(text.find_last_not_of(' ') + 1);
            written = Put(text + "\n");
            break;
        }
        case Format::Json:
            // The comma goes before each element except the first, because an interrupt may mean
            // that no further one follows. The replace handler substitutes bytes that are not
            // valid UTF-8, where the default handler would throw.
            written =
                Put((first ? "" : ",\n") +
                    Indented(FactsJson(tables, block, facts)
                                 .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)));
            break;
        case Format::JsonLines:
            // An indent of -1 keeps the whole object on one line, which the format depends on.
            // Line breaks inside strings are escaped by dump.
            written = Put(FactsJson(tables, block, facts)
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                          "\n");
            break;
        }
        first = false;
        // The lines go out as they come, a tenth of a second at most after
        // they were written, without a write of their own each: most blocks
        // take a few microseconds.
        const auto now = std::chrono::steady_clock::now();
        // The clock is looked at only between blocks; during a long decode the callback in Probe
        // does the flushing.
        if (now - flushed >= std::chrono::milliseconds(100)) {
            std::fflush(stdout);
            flushed = now;
        }
    }
    if (written && options.format == Format::Json && !chosen.empty()) {
        written = Put("\n]\n");
    }
    // The order of these checks ranks the exit status: a failed write comes before an interrupt,
    // and an interrupt before a missing block.
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Diagnostics::Error("cannot write the probe to standard output");
        return ExitFailed;
    }
    if (Interrupt::Requested()) {
        return Interrupt::ExitStatus();
    }
    return missing ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
