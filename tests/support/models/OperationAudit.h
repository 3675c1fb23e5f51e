#pragma once

#include "DirectoryModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvex {
class BlockTables;
}

namespace korvex::test {

// Runs every archive operation on one archive file and collects each rule the
// operations broke, so that the robustness tests and the fuzz targets hold
// the code to the same rules:
//  - a load writes exactly one entry, the listing or an error, and lists the
//    rows DirectoryModel works out from the archive's bytes;
//  - an extraction writes exactly one entry; "Done" leaves a file holding the
//    block's bytes (empty for a block of size zero or below), and an error or
//    a cancel leaves the output as it was before: no file where there was
//    none, an existing file unchanged; no temporary file is left behind;
//    a link at the output is never written through: the file it points at
//    never changes, and "Done" leaves an ordinary file in the link's place;
//    where no temporary file can be made (no free inode) every extraction
//    fails and leaves the old file as it was;
//  - a Cancel pressed at event pass k stops a load after k rows and an
//    extraction of k pieces or more, with the abort entry;
//  - a view gives exactly the block's bytes with no entry, or one error entry;
//  - no operation leaves a descriptor open or the progress window shown, and
//    the archive's bytes never change.
class OperationAudit {
public:
    OperationAudit(std::string archivePath, std::string outputPath);

    struct Options {
        std::vector<int32_t> bufferSizes;
        // The event pass at which Cancel is pressed, counted from 1; 0 for none.
        int loadCancelAt = 0;
        int extractCancelAt = 0;
        // Each extraction goes over a file already at the output path.
        bool existingOutput = false;
        // ... over a link at the output path to another file instead.
        bool linkAtOutput = false;
        // The output's folder can take no new file (no free inode): the
        // output path holds a file, which is kept between the extractions.
        bool noTemporary = false;
        // Limits that keep large inputs quick: at most this many listed
        // blocks are extracted and viewed (spread over the list), and a
        // buffer size that would cut a block into more pieces is skipped.
        std::size_t maxBlocks = SIZE_MAX;
        int64_t maxPieces = INT64_MAX;
    };

    // Loads the archive, then extracts every listed block once per buffer
    // size and views it.
    void Run(const Options& options);
    void Run(const std::vector<int32_t>& bufferSizes) { Run(Options{bufferSizes}); }

    const std::vector<std::string>& Faults() const { return faults_; }
    // The faults one a line, for a failure message.
    std::string Report() const;

    const DirectoryModel& Model() const { return model_; }
    bool Listed() const { return listed_; }
    std::size_t Rows() const { return rows_; }
    // Operations that ended in "Done" or in the viewer's text.
    int Completed() const { return completed_; }

private:
    void CheckLoad(BlockTables& tables, int cancelAt);
    void CheckExtraction(const BlockTables& tables, int32_t blockNumber, int32_t bufferSize,
                         int cancelAt, const Options& options);
    void CheckView(const BlockTables& tables, int32_t blockNumber);
    // The model's block with that number, or nullptr when the model lists none.
    const DirectoryModel::Block* ModelBlock(int32_t blockNumber) const;
    // True when the block's data lies wholly inside the archive.
    bool Inside(const DirectoryModel::Block& block) const;
    std::string BlockBytes(const DirectoryModel::Block& block) const;
    void Fault(const std::string& text);

    std::string archivePath_;
    std::string outputPath_;
    std::string archive_;
    DirectoryModel model_;
    bool listed_ = false;
    std::size_t rows_ = 0;
    int completed_ = 0;
    std::vector<int32_t> listedBlocks_;
    std::vector<std::string> faults_;
};

} // namespace korvex::test
