/*
 * Builds a WAV file in memory: a 44-byte header, then the samples, with numbers put out low byte
 * first by shifts, so the result does not depend on the machine's byte order.
 */
#include "media/convert/WavEncoder.h"

#include <cstdint>

namespace korvex::media {

namespace {

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

std::string WavEncoder::Encode(const SoundChunk& sound) {
    const uint32_t channels = static_cast<uint32_t>(sound.Channels);
    const uint32_t rate = static_cast<uint32_t>(sound.SampleRate);
    const uint32_t dataSize = static_cast<uint32_t>(sound.Samples.size() * 2);
    std::string out;
    out.reserve(44 + dataSize);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    Put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, channels);
    Put32(out, rate);
    // Bytes a second, then bytes a sample frame: 22050 Hz stereo gives 88200 and 4.
    Put32(out, rate * channels * 2);
    Put16(out, channels * 2);
    Put16(out, 16);
    out += "data";
    Put32(out, dataSize);
    for (const int16_t sample : sound.Samples) {
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

} // namespace korvex::media
