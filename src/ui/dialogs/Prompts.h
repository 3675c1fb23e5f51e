#pragma once

#include "ui/dialogs/SaveDialog.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace korvex {

// The modal dialogs and message boxes of the program. The windows reach them
// only through this seam, so tests can answer them.
class Prompts {
public:
    virtual ~Prompts() = default;

    virtual std::unique_ptr<SaveDialog> NewSaveDialog(QWidget* parent) = 0;
    // A question with the buttons Yes and No, Yes the default, no icon.
    // Returns true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // The start-up failure: critical icon, one OK button.
    virtual void ShowCritical(const QString& title, const QString& text) = 0;

    // A modal folder dialog opening in startFolder; std::nullopt when the
    // user cancels. Without a dialog of its own a seam cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* /*parent*/, const QString& /*title*/,
                                                const QString& /*startFolder*/) {
        return std::nullopt;
    }
    // A modal file dialog for opening an archive, starting in startFolder;
    // the chosen file's full path, std::nullopt when the user cancels.
    // Without a dialog of its own a seam cancels.
    virtual std::optional<QString> ChooseArchive(QWidget* /*parent*/, const QString& /*title*/,
                                                 const QString& /*startFolder*/) {
        return std::nullopt;
    }
    // A question with the given buttons, no icon, defaultButton the default
    // and the last one pressed by Escape or by closing the box; returns the
    // index of the button pressed. Without a box of its own a seam answers -1.
    virtual int AskChoice(QWidget* /*parent*/, const QString& /*title*/, const QString& /*text*/,
                          const QStringList& /*buttons*/, int /*defaultButton*/) {
        return -1;
    }
};

} // namespace korvex
