#pragma once

#include <QString>

namespace korvex {

// The extension of a block name: its last three characters in lower case, the
// whole name when it is shorter. No dot is needed: "ctxt" ends in "txt".
class NameExtension {
public:
    static QString Of(const QString& name) { return name.right(3).toLower(); }
    static bool IsText(const QString& name) {
        const QString extension = Of(name);
        return extension == QLatin1String("txt") || extension == QLatin1String("ldf");
    }
};

} // namespace korvex
