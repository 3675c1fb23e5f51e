#pragma once

#include <QString>

namespace korvex {

// Where the dialog that opens an archive starts: the folder of the selected
// archive when that path names its folder and the folder is there, else the
// output folder when it is there, else the home folder. The defaults of a
// fresh settings file ("d:\data\disk1.cfs", "C:\") name no folder here and
// lead to the home folder.
class OpenStartFolder {
public:
    static QString For(const QString& selectedArchive, const QString& outputDir);
};

} // namespace korvex
