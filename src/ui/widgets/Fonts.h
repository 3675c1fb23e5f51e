#pragma once

#include <QFont>

namespace korvex {

// The fonts the windows name, with metric twins and generic fallbacks for
// systems that lack them.
class Fonts {
public:
    static QFont CourierNew9();
    static QFont MsSansSerif825();
};

} // namespace korvex
