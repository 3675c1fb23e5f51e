#pragma once

#include "SaveDialog.h"

#include <QString>

#include <memory>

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
};

} // namespace korvex
