#pragma once

#include <QString>
#include <QStringList>

namespace korvex {

// What the save dialog is prepared with, once per extract command.
struct SaveDialogSetup {
    QString title;
    QString directory;
    QStringList filters; // description and pattern pairs, joined "Audio (*.aud)|*.aud"
    int filterIndex = 1; // the pair preselected, counted from 1
    QString fileName;
};

// A save dialog that keeps its state across repeated showings within one
// command: after the first showing it opens as the user left it.
class SaveDialog {
public:
    enum class Outcome { Chosen, Cancelled, Failed };

    virtual ~SaveDialog() = default;
    virtual void Prepare(const SaveDialogSetup& setup) = 0;
    // Shows the dialog modally and waits for the user.
    virtual Outcome Show() = 0;
    // The full path the dialog holds: the file chosen last, or the prepared
    // file name in the prepared folder before anything was chosen.
    virtual QString Path() const = 0;
};

} // namespace korvex
