#include "operations/extract/PendingExtraction.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"

#include "io/FileIdentity.h"
#include "io/copy/FileCopyOutput.h"

#include <algorithm>
#include <cerrno>

namespace korvex {

namespace {

using Kind = OperationOutcome::Kind;

// Opens the output under target's name, or under the next names while the
// names are taken and target offers more.
bool OpenOutput(ExtractTarget& target, SafeOutputFile& output, FileError& error) {
    output.AllowInPlace(target.InPlace);
    output.AssumeAbsent(target.KnownFree);
    while (!output.Open(*target.Folder, target.Name, target.Mode, error)) {
        if (error.Code != EEXIST || !target.NextName || !target.NextName(target.Name)) {
            return false;
        }
    }
    return true;
}

// Gives the complete file its name; a name taken meanwhile moves on to the
// next one target offers, without copying again.
bool CommitOutput(ExtractTarget& target, SafeOutputFile& output, FileError& error) {
    if (output.Commit(error)) {
        return true;
    }
    while (error.Code == EEXIST && target.NextName && target.NextName(target.Name)) {
        if (output.CommitAs(target.Name, error)) {
            return true;
        }
    }
    output.Abandon();
    return false;
}

} // namespace

OperationOutcome PendingExtraction::OutputFailure(const std::string& verb, const std::string& path,
                                                  const FileError& error) {
    return OperationOutcome::Failed(
        error.Code == EEXIST ? OperationOutcome::Kind::OutputExists
                             : OperationOutcome::Kind::Output,
        "Cannot " + verb + " the output file \"" + path + "\": " + error.Text + ".", error.Code);
}

bool PendingExtraction::Write(int32_t blockNumber, const BlockTables& tables, int32_t bufferSize,
                              Progress& progress) {
    outcome_ = Copy(blockNumber, tables, bufferSize, progress);
    if (!outcome_.IsDone()) {
        output_.Abandon();
        return false;
    }
    return true;
}

OperationOutcome PendingExtraction::Finish(bool name) {
    if (!name) {
        output_.Abandon();
        return OperationOutcome::Cancelled();
    }
    return Name();
}

OperationOutcome PendingExtraction::Name() {
    FileError failure;
    if (!CommitOutput(target_, output_, failure)) {
        return OutputFailure("finish", target_.Folder->PathOf(target_.Name), failure);
    }
    return OperationOutcome::Done();
}

// The checks and the copy; Done means the complete file waits for its name.
OperationOutcome PendingExtraction::Copy(int32_t blockNumber, const BlockTables& tables,
                                         int32_t bufferSize, Progress& progress) {
    ExtractTarget& target = target_;
    SafeOutputFile& output = output_;
    const std::string& archivePath = tables.ArchivePath;

    FileError error;
    ArchiveFile own;
    ArchiveFile& archive =
        target.Archive != nullptr && target.Archive->IsOpen() ? *target.Archive : own;
    if (!archive.IsOpen() && !archive.Open(archivePath, error)) {
        return OperationOutcome::Failed(Kind::Archive, error);
    }

    // The block's range is checked before the output is opened, so a damaged
    // block or a wrong number never creates a file.
    BlockReader reader;
    if (!reader.Locate(tables, blockNumber, error)) {
        return OperationOutcome::Failed(Kind::Block, error);
    }
    if (!reader.Attach(archive, error)) {
        OperationOutcome outside = OperationOutcome::Failed(Kind::Block, error);
        outside.Block = blockNumber;
        return outside;
    }
    const auto pathOf = [&] { return target.Folder->PathOf(target.Name); };
    // A new name cannot be the archive: naming the complete file fails when
    // anything stands there.
    if (target.Mode == SafeOutputFile::Mode::Replace && IsSameFile(archivePath, pathOf())) {
        return OperationOutcome::Failed(
            Kind::SameFile,
            "The output file \"" + pathOf() +
                "\" is the archive being read; a block cannot be extracted onto its own archive.");
    }

    FileError failure;
    if (!OpenOutput(target, output, failure)) {
        return OutputFailure("create", pathOf(), failure);
    }
    const int32_t total = reader.Size();
    progress.Begin(total);
    if (total > 0 && bufferSize < 1) {
        return OperationOutcome::Failed(Kind::Buffer, "The buffer size " +
                                                          std::to_string(bufferSize) +
                                                          " cannot hold a piece of the "
                                                          "block; it must be at least 1.");
    }
    // Pieces are copied by the kernel where the file systems allow it and it
    // is the faster way; the piece buffer is only made for reading and
    // writing instead.
    FileCopyOutput into(output.File(), 0);
    const CopyResult copied =
        reader.CopyTo(into, static_cast<std::size_t>(std::max(bufferSize, 1)), progress);
    switch (copied.Result) {
    case CopyResult::Kind::Done:
    case CopyResult::Kind::Stopped:
        break;
    case CopyResult::Kind::Source:
        return OperationOutcome::Failed(Kind::Archive, copied.Error.Text);
    case CopyResult::Kind::Output:
        return OperationOutcome::Failed(Kind::Output,
                                        "Cannot write the output file \"" + pathOf() +
                                            "\": " + copied.Error.Text + ".",
                                        copied.Error.Code);
    case CopyResult::Kind::Memory:
        return OperationOutcome::Failed(Kind::Memory, copied.Error.Text);
    }

    if (copied.Result == CopyResult::Kind::Stopped) {
        output.Abandon();
        return OperationOutcome::Cancelled();
    }
    return OperationOutcome::Done();
}

} // namespace korvex
