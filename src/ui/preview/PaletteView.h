#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

namespace korvex {

// A palette as a 16 x 16 grid of swatches, index 0 top left, by rows; it
// tells which swatch the pointer is over.
class PaletteView : public QWidget {
    Q_OBJECT
public:
    explicit PaletteView(QWidget* parent = nullptr);

    void SetColours(const std::vector<uint32_t>& colours);
    const std::vector<uint32_t>& Colours() const { return colours_; }
    // The swatch at a point of the view, or -1.
    int IndexAt(const QPoint& point) const;
    QRect SwatchRect(int index) const;
    // "Index 17: #1C2A3F".
    QString Describe(int index) const;

signals:
    void Hovered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int Side() const;
    std::vector<uint32_t> colours_;
};

} // namespace korvex
