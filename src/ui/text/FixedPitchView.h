#pragma once

#include <QAbstractScrollArea>

#include <cstdint>

namespace korvex {

// What the read-only viewers' views share: lines on a grid of equal cells
// in a fixed-pitch font, a margin around them inside the viewport, both
// scroll bars always shown, the focus taken by click and Tab, no input
// method. The metrics and the scroll bars follow the font and the size.
class FixedPitchView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Where the lines start inside the viewport.
    static constexpr int Margin = 4;

    // How many whole lines the view shows (one at least).
    int VisibleLineCount() const;
    qreal CellWidth() const { return cellWidth_; }
    int LineHeight() const { return lineHeight_; }

protected:
    explicit FixedPitchView(QWidget* parent);

    qreal Ascent() const { return ascent_; }
    // Measures the font: a cell as wide as the character cell, a line as
    // high as the font.
    void MeasureFont(QChar cell);
    // The scroll bars for lines lines of content width pixels wide, the
    // margins included: a line, a page and a cell a step.
    void SetScrollRanges(int64_t lines, double width);

    // Called when the font changes, before UpdateScrollBars.
    virtual void UpdateMetrics() {}
    // Called when the viewport's size or the metrics change.
    virtual void UpdateScrollBars() {}

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    qreal cellWidth_ = 8;
    int lineHeight_ = 16;
    qreal ascent_ = 12;
};

} // namespace korvex
