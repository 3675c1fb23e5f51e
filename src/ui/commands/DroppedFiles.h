#pragma once

#include <QStringList>

class QMimeData;

namespace korvex {

// The files of a drop on the main window: the local files among its URLs, in
// their order, each once however it was spelled; folders and anything that
// is not a local file are left out.
class DroppedFiles {
public:
    static QStringList Of(const QMimeData* data);
};

} // namespace korvex
