#pragma once

#include "operations/inspect/BlockKind.h"

#include <QIcon>
#include <QString>

namespace korvex {

// The small page icons of the block list, drawn once and then shared, and the
// program's icon, loaded from the icon theme's PNGs embedded in the program.
class Icons {
public:
    // The icon number of the block list for a name, by its kind.
    static BlockKind::Icon KindOf(const QString& name);
    static const QIcon& Page(BlockKind::Icon kind);
    static const QIcon& Program();
};

} // namespace korvex
