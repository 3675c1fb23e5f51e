#pragma once

#include "TempDir.h"

#include "format/ArchiveFile.h"
#include "format/BlockTables.h"
#include "media/BlockBytes.h"

#include <memory>
#include <string>
#include <vector>

namespace korvex::test {

// ffmpeg at test time: the files it writes are the fixtures, and its own
// decoding is the model the project's decoder is compared with.
struct Ffmpeg {
    static bool Available();
    // Runs "ffmpeg -v error -y <arguments> <file>" in folder and returns the
    // bytes of the file it wrote (empty when it failed).
    static std::string Make(const TempDir& folder, const std::string& arguments,
                            const std::string& file);
    // What ffprobe finds in file: a line a stream, "codec,width,height,rate".
    static std::string Streams(const std::string& path);
    // The md5 of each video frame of file as rgb24 (ffmpeg -f framemd5).
    static std::vector<std::string> FrameMd5s(const std::string& path);
    // The md5 of all of file's sound as 16-bit samples (ffmpeg -f s16le).
    static std::string SoundMd5(const std::string& path, int* sampleCount = nullptr);
};

// A block embedded in a test archive at an odd offset between blocks of
// random bytes, loaded, and opened for the media room.
struct EmbeddedBlock {
    TempDir folder;
    ArchiveFile archive;
    BlockTables tables;
    media::BlockBytes bytes;
    std::string name;

    // data as the second of three blocks, named name; after, when given,
    // lies right behind it instead of random bytes.
    static std::unique_ptr<EmbeddedBlock> Of(const std::string& data,
                                             const std::string& name = "block.bin",
                                             const std::string* after = nullptr);
};

// Random bytes from a fixed seed.
std::string RandomBytes(std::size_t count, unsigned seed);

} // namespace korvex::test
