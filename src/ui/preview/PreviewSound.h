#pragma once

#include "media/decode/SoundChunk.h"

#include <QObject>

#include <memory>

class QAudioSink;
class QBuffer;

namespace korvex {

// A decoded sound played through the default audio output (QAudioSink, 16-bit
// samples at the sound's own rate and channels), from a position on. Where
// Qt Multimedia was not built in, or no output takes the sound's format,
// nothing plays and Available() says so.
class PreviewSound : public QObject {
    Q_OBJECT
public:
    explicit PreviewSound(QObject* parent = nullptr);
    ~PreviewSound() override;

    // Whether an audio output exists.
    static bool Available();

    // Plays sound from seconds on; false when it cannot be played.
    bool Start(const std::shared_ptr<const media::SoundChunk>& sound, double seconds);
    void Stop();
    // Playing, neither at the end nor stopped by the output.
    bool IsPlaying() const;
    // Where the output is, in seconds from the sound's start.
    double Position() const;

private:
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QBuffer> buffer_;
    std::shared_ptr<const media::SoundChunk> sound_;
    double from_ = 0;
};

} // namespace korvex
