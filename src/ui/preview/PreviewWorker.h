#pragma once

#include "ui/preview/PreviewContent.h"
#include "ui/preview/PreviewJob.h"

#include <QImage>
#include <QObject>

#include <memory>

namespace korvex {

// Decodes on the preview's own thread: a block's content when it is
// opened, then a video's frames as the window asks for them. Every result
// goes back by a queued signal with the job's generation, so the window
// drops those of a block it no longer shows. A cancelled job's calls end
// at once.
class PreviewWorker : public QObject {
    Q_OBJECT
public:
    PreviewWorker();
    ~PreviewWorker() override;

    // Both on the worker's thread (invoked queued).
    void Open(const std::shared_ptr<PreviewJob>& job);
    // Frame number of the open video: seek first when it is not the next.
    void Frame(const std::shared_ptr<PreviewJob>& job, qint64 number, bool seek);
    // Forgets the job's decoder.
    void Close(const std::shared_ptr<PreviewJob>& job);

    // Decodes job's block whole on the calling thread: for Open and the tests.
    static PreviewContentPtr Decode(PreviewJob& job,
                                    std::unique_ptr<media::VideoDecoder>* keepVideo);

signals:
    void Opened(quint64 generation, korvex::PreviewContentPtr content);
    void FrameReady(quint64 generation, QImage frame, qint64 number, double time);
    void FrameFailed(quint64 generation, QString description, bool end);

private:
    std::shared_ptr<PreviewJob> job_;
    std::unique_ptr<media::VideoDecoder> video_;
};

} // namespace korvex
