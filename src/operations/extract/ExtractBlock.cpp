/*
 * Extracts one block in a single call: PendingExtraction first writes the bytes, then gives the
 * file its name. The path version splits the path at its last slash, opens the folder and passes
 * both on as a target that may replace an existing file.
 */
#include "operations/extract/ExtractBlock.h"

#include "operations/Guarded.h"
#include "operations/extract/PendingExtraction.h"

#include "io/output/OutputFolder.h"

#include <cerrno>

namespace korvex {

OperationOutcome ExtractBlock(int32_t blockNumber, ExtractTarget& target, const BlockTables& tables,
                              int32_t bufferSize, Progress& progress) {
    return GuardOutcome([&] {
        // The extraction works on its own copy of target, so a name it moved on to has to be
        // copied back below.
        PendingExtraction extraction(target);
        const OperationOutcome outcome = extraction.Write(blockNumber, tables, bufferSize, progress)
                                             ? extraction.Finish(true)
                                             : extraction.Outcome();
        target.Name = extraction.Target().Name;
        return outcome;
    });
}

OperationOutcome ExtractBlock(int32_t blockNumber, const std::string& outputPath,
                              const BlockTables& tables, int32_t bufferSize, Progress& progress) {
    const std::size_t slash = outputPath.rfind('/');
    OutputFolder folder;
    FileError error;
    ExtractTarget target;
    target.Folder = &folder;
    target.Name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    // The user chose this file and confirmed replacing it: where its folder
    // takes no new file, it is written in place.
    target.InPlace = true;
    // A path such as "out/" leaves an empty name. The folder then stays unopened, and the IsOpen
    // check below reports EISDIR.
    if (target.Name.empty() || target.Name == "." || target.Name == "..") {
        error.Set(EISDIR);
    } else {
        // The slash stays with the folder, so "/x" opens "/".
        folder.Open(slash == std::string::npos ? std::string() : outputPath.substr(0, slash + 1),
                    error);
    }
    if (!folder.IsOpen()) {
        return PendingExtraction::OutputFailure("create", outputPath, error);
    }
    return ExtractBlock(blockNumber, target, tables, bufferSize, progress);
}

} // namespace korvex
