/*
 * Draws one image centred in the widget, in three layers: window background, chequerboard,
 * picture. The setters only store their value and ask for a repaint; Target works out the place
 * afresh from image, zoom and widget size.
 */
#include "ui/preview/PictureView.h"

#include <QPainter>

#include <algorithm>

namespace korvex {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
}

void PictureView::SetImage(const QImage& image) {
    image_ = image;
    update();
}

void PictureView::SetZoom(int zoom) {
    zoom_ = std::clamp(zoom, 0, 4);
    update();
}

QRect PictureView::Target() const {
    if (image_.isNull()) {
        return {};
    }
    // In a 640 x 480 view a 320 x 200 image fits as 640 x 400 at (0, 40); at zoom 3 it is 960 x
    // 600 at (-160, -60), its edges cut off.
    QSize size = image_.size();
    if (zoom_ == 0) {
        size.scale(this->size(), Qt::KeepAspectRatio);
    } else {
        size *= zoom_;
    }
    // Fitting a very long, thin image can round its short side to 0.
    size = size.expandedTo(QSize(1, 1));
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect target = Target();
    if (target.isEmpty()) {
        return;
    }
    // The chequerboard shows through transparent pixels.
    constexpr int Square = 8;
    const QRect visible = target.intersected(rect());
    painter.save();
    // Squares start at the picture's corner and may run past its right and bottom edges; the clip
    // cuts them there.
    painter.setClipRect(visible);
    for (int y = target.top(); y <= visible.bottom(); y += Square) {
        if (y + Square < visible.top()) {
            continue;
        }
        for (int x = target.left(); x <= visible.right(); x += Square) {
            const bool dark = (((x - target.left()) / Square) + ((y - target.top()) / Square)) % 2;
            painter.fillRect(x, y, Square, Square,
                             dark ? QColor(153, 153, 153) : QColor(204, 204, 204));
        }
    }
    painter.restore();
    // No smoothing: each pixel becomes a block of whole pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image_);
}

} // namespace korvex
