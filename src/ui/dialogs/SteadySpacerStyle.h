#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace korvex {

// The style of a file dialog's column header. QFileSystemModel gives the
// first column's header a new transparent 16 x 1 image as its icon at every
// request, to line the header's text up with the names below; the header
// asks at every paint, and Qt keeps the pixmap of every icon painted in its
// pixmap cache under a key of its own, so a kept dialog grew a little at
// every paint of its header. This style paints that spacer with one icon of
// its own, which Qt caches once; the header looks the same.
class SteadySpacerStyle : public QProxyStyle {
    Q_OBJECT
public:
    // On a style of the application's kind.
    SteadySpacerStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    // Whether icon is such a spacer: one image, one pixel high.
    static bool IsSpacer(const QIcon& icon);

private:
    const QIcon& SpacerOf(const QSize& size) const;

    mutable QIcon spacer_;
    mutable QSize spacerSize_;
};

} // namespace korvex
