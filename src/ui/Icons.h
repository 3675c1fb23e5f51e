#pragma once

#include <QIcon>
#include <QString>

namespace korvex {

// The small page icons of the block list, drawn once and then shared, and the
// program's icon, loaded from the icon theme's PNGs embedded in the program.
class Icons {
public:
    // Icon numbers of the block list, as the extension of a name selects them.
    enum Kind { Other = 1, Audio = 2, Palette = 3, Video = 4, Sprite = 5, Text = 6 };

    static Kind KindOf(const QString& name);
    static const QIcon& Page(Kind kind);
    static const QIcon& Program();
};

} // namespace korvex
