#pragma once

#include <QImage>
#include <QWidget>

namespace korvex {

// A picture drawn with nearest-neighbour scaling over a chequerboard (seen
// through transparent pixels): fitted to the view, or at 1 to 4 times its
// size, centred.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }
    // 0 fits the view; 1 to 4 multiply.
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    // Where the picture is drawn, in the view's coordinates.
    QRect Target() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    int zoom_ = 0;
};

} // namespace korvex
