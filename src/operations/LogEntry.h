#pragma once

#include "operations/OperationOutcome.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// The entries the operations write to the log, and their fixed texts. Lines
// of an entry are separated by CR LF.
class LogEntry {
public:
    static constexpr std::string_view NewLine = "\r\n";
    static constexpr std::string_view ErrorHeading = "--- Error --------------";
    static constexpr std::string_view LoadedHeading = "--- File info loaded ---";
    static constexpr std::string_view DoneHeading = "--- Done ---------------";
    static constexpr std::string_view Blocks = " blocks";
    static constexpr std::string_view LoadAborted = "Action aborted by user.";
    static constexpr std::string_view ExtractionAborted = "Extraction was aborted by user.";
    static constexpr std::string_view Extracted = " successfully extracted.";
    static constexpr std::string_view Buffer = "Buffer: ";

    // "--- Error --------------", CR LF, description.
    static std::string Error(std::string_view description);
    // The extraction's failure: Error(description), CR LF, "Buffer: " and the value.
    static std::string ExtractionError(std::string_view description, int32_t bufferSize);
    // The summary of a load that read all count blocks.
    static std::string Loaded(int32_t count);
    // "--- Done ---------------", CR LF, the path, " successfully extracted.".
    static std::string Done(std::string_view outputPath);
    // The entry of an extraction's outcome: Done(outputPath), the abort,
    // or ExtractionError(the outcome's sentence, bufferSize).
    static std::string Extraction(const OperationOutcome& outcome, std::string_view outputPath,
                                  int32_t bufferSize);
    // The entry of a load's outcome: Loaded(count) (count: the blocks the
    // header gives, all of them listed), the abort, or Error(the sentence).
    static std::string Load(const OperationOutcome& outcome, int32_t count);
    // Why an operation did not finish: abortText for a cancel, else the
    // outcome's sentence; for a message of its own (the command line).
    static std::string Reason(const OperationOutcome& outcome, std::string_view abortText);
    // The entry of a failed or cancelled load, or of a failed view.
    static std::string Failure(const OperationOutcome& outcome, std::string_view abortText);
    // The most characters of one line the log shows, so that laying it out
    // never freezes the window (a settings value of megabytes in a message).
    // The operations use the whole value; only the shown text is shortened.
    static constexpr std::size_t MaxShownLine = 4000;
    // What a shortened part keeps at least, its head and its tail together.
    static constexpr std::size_t MinShownPart = 64;
    // text with every line (up to CR LF or LF) longer than MaxShownLine
    // characters (UTF-8 code points) shortened inside its long parts, so that
    // the words around them (the reason after a long path) stay whole: the
    // longest parts first, each keeping its beginning and its end (a path its
    // file name) with "…" between, until the line has at most MaxShownLine
    // characters, the "…"s counted. A part is what stands between double quotes,
    // or else a run without spaces. Only a line whose parts are all short is
    // cut at MaxShownLine characters with "…" after it.
    static std::string Shown(std::string_view text);
    // A heading with one line below it.
    static std::string Entry(std::string_view heading, std::string_view line);
};

} // namespace korvex
