#pragma once

#include <QString>

namespace korvex {

// A block's cut name made into the name of a file in the output folder: a
// name is raw bytes from the archive and may hold path separators or begin
// with "..", which would point the save dialog somewhere else.
class PlainFileName {
public:
    // Every "/" and "\" becomes "_", and so does each dot of a leading "..";
    // a name that is only "." becomes "_". Other names stay as they are.
    static QString Of(const QString& name);
};

} // namespace korvex
