#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace korvex {

// Window layouts are given in twips, 1/1440 inch. A twip length becomes
// pixels at the screen's logical resolution: 15 twips a pixel at 96 dpi.
class Twips {
public:
    // The logical dots per inch of the primary screen (96 when there is none).
    static double Dpi();
    static int ToPixels(int twips);
    static QSize Size(int width, int height);
    static QRect Rect(int left, int top, int width, int height);
};

} // namespace korvex
