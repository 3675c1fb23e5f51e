#include "ui/geometry/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace korvex {

double Twips::Dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0.0 ? dpi : 96.0;
}

int Twips::ToPixels(int twips) {
    return static_cast<int>(std::lround(twips * Dpi() / 1440.0));
}

QSize Twips::Size(int width, int height) {
    return {ToPixels(width), ToPixels(height)};
}

QRect Twips::Rect(int left, int top, int width, int height) {
    return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)};
}

} // namespace korvex
