/*
 * Turns a PNG or WAV file into replacement data for one block. The block's present bytes are
 * fetched and identified first, since the encoder takes both the bytes and their identity along
 * with the file's path. A failure in either step falls through to one shared error sentence.
 */
#include "cli/rewrite/ConvertedPiece.h"

#include "cli/output/Diagnostics.h"

#include "format/ArchiveFile.h"
#include "format/Cp1252Utf8.h"
#include "media/BlockBytes.h"
#include "media/encode/BlockEncoder.h"
#include "media/identify/MediaIdentity.h"

namespace korvex::cli {

namespace {

// "22050 Hz, 2 channels".
std::string Sound(int rate, int channels) {
    return std::to_string(rate) + " Hz, " + std::to_string(channels) +
           (channels == 1 ? " channel" : " channels");
}

} // namespace

bool ConvertedPiece::Make(const ArchiveFile& archive, const BlockTables& tables, int32_t block,
                          const std::string& path, std::string& converted, std::string& error) {
    const std::string name = Cp1252ToUtf8(tables.NameOf(block));
    const std::string what = "block " + std::to_string(block) + " (" + name + ")";
    media::BlockBytes bytes;
    media::MediaOutcome outcome = media::BlockBytes::Of(archive, tables, block, bytes);
    media::MediaIdentity identity;
    // The encoder is reached only with the block's bytes in hand. outcome holds the result of the
    // step that failed, and its description ends the sentence below.
    if (outcome.IsDone()) {
        identity = media::MediaIdentity::Of(bytes, tables.NameOf(block));
        media::BlockEncoder::Encoded encoded;
        outcome = media::BlockEncoder::FromFile(bytes, identity, path, encoded);
        if (outcome.IsDone()) {
            // Moved out only after success, so a failed conversion leaves the caller's string as
            // it was.
            converted = std::move(encoded.Bytes);
            if (encoded.Sound.Resampled) {
                Diagnostics::Error(
                    "\"" + path + "\" is " +
                    Sound(encoded.Sound.FromRate, encoded.Sound.FromChannels) + ", " + what + " " +
                    Sound(encoded.Sound.ToRate, encoded.Sound.ToChannels) + ": resampled");
            }
            return true;
        }
    }
    error = "Cannot convert \"" + path + "\" into " + what + ": " + outcome.Description;
    return false;
}

} // namespace korvex::cli
