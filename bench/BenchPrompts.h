#pragma once

#include "ui/dialogs/Prompts.h"

#include <QString>

namespace korvex::bench {

// Answers the save dialog with a fixed path and every question with Yes.
class BenchPrompts : public Prompts {
public:
    QString outputPath;

    std::unique_ptr<SaveDialog> NewSaveDialog(QWidget* parent) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
    void ShowCritical(const QString& title, const QString& text) override;
};

} // namespace korvex::bench
