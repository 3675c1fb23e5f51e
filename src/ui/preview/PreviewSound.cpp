/*
 * Plays a decoded sound through the default output from a given second on. Start checks the
 * output, wraps the remaining samples in a buffer and hands that to a new sink; IsPlaying and
 * Position then read the sink until Stop drops it. Without Qt Multimedia the same calls still
 * compile and report that nothing plays.
 */
#include "ui/preview/PreviewSound.h"

#include <QBuffer>

#ifdef KORVEX_HAVE_QT_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#endif

#include <algorithm>

#ifndef KORVEX_HAVE_QT_MULTIMEDIA
// A complete type is needed here, because unique_ptr's reset and destructor delete the sink.
class QAudioSink {};
#endif

namespace korvex {

PreviewSound::PreviewSound(QObject* parent) : QObject(parent) {}

PreviewSound::~PreviewSound() {
    Stop();
}

bool PreviewSound::Available() {
#ifdef KORVEX_HAVE_QT_MULTIMEDIA
    return !QMediaDevices::defaultAudioOutput().isNull();
#else
    return false;
#endif
}

bool PreviewSound::Start(const std::shared_ptr<const media::SoundChunk>& sound, double seconds) {
    Stop();
#ifdef KORVEX_HAVE_QT_MULTIMEDIA
    if (!sound || sound->Channels <= 0 || sound->SampleRate <= 0) {
        return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(sound->SampleRate);
    format.setChannelCount(sound->Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        return false;
    }
    // A start outside the sound is clamped to it. At 48000 Hz, 0.5 seconds gives frame 24000; in a
    // one-second stereo sound 24000 × 2 × 2 = 96000 bytes are then left to play.
    const int64_t first =
        std::clamp<int64_t>(static_cast<int64_t>(seconds * sound->SampleRate), 0, sound->Frames());
    sound_ = sound;
    from_ = static_cast<double>(first) / sound->SampleRate;
    // The samples are not copied: the buffer reads the sound's own.
    const auto* data =
        reinterpret_cast<const char*>(sound->Samples.data() + first * sound->Channels);
    const qsizetype bytes = static_cast<qsizetype>((sound->Frames() - first) * sound->Channels * 2);
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(QByteArray::fromRawData(data, bytes));
    buffer_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->start(buffer_.get());
    return true;
#else
    (void)sound;
    (void)seconds;
    return false;
#endif
}

void PreviewSound::Stop() {
#ifdef KORVEX_HAVE_QT_MULTIMEDIA
    if (sink_) {
        sink_->stop();
    }
#endif
    // Sink, then buffer, then samples: the sink reads from the buffer, and the buffer points into
    // the sound's memory without owning it.
    sink_.reset();
    buffer_.reset();
    sound_.reset();
}

bool PreviewSound::IsPlaying() const {
#ifdef KORVEX_HAVE_QT_MULTIMEDIA
    // Idle once the buffer is drained (the whole sound is in it), stopped
    // on an error of the output.
    return sink_ != nullptr && sink_->state() == QAudio::ActiveState;
#else
    return false;
#endif
}

double PreviewSound::Position() const {
#ifdef KORVEX_HAVE_QT_MULTIMEDIA
    if (sink_) {
        return from_ + static_cast<double>(sink_->processedUSecs()) / 1e6;
    }
#endif
    return from_;
}

} // namespace korvex
