/*
 * Runs start-up as a chain in which each step needs the one before it: choose the settings path,
 * make its folder if asked, read the settings, then build and show the window. A step that fails
 * is reported through one shared lambda and ends the chain with a null pointer.
 */
#include "app/StartUp.h"

#include "settings/AppInfo.h"
#include "settings/ReadINI.h"
#include "ui/dialogs/Prompts.h"
#include "ui/windows/frmMain.h"

namespace korvex {

std::unique_ptr<frmMain> StartUp(const SettingsLocation& location, Settings& settings,
                                 Prompts& prompts) {
    const auto showFailure = [&](const std::string& text) {
        prompts.ShowCritical(
            QString::fromStdString(std::string(AppInfo::Title)),
            QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    };
    const SettingsLocation::Choice choice = location.Choose();
    std::string error;
    if (choice.MakeFolderFirst && !SettingsLocation::MakeFolder(choice.Path, error)) {
        showFailure(SettingsFailureText(choice.Path, error));
        return nullptr;
    }
    // ReadINI reports its failures through showFailure itself, so nothing more is shown here.
    if (!ReadINI(choice.Path, location.ProgramFolder(), settings, showFailure)) {
        return nullptr;
    }
    auto window = std::make_unique<frmMain>(settings, prompts);
    window->show();
    return window;
}

std::unique_ptr<frmMain> StartUp(const std::string& programFolder, Settings& settings,
                                 Prompts& prompts) {
    return StartUp(SettingsLocation(programFolder, std::string()), settings, prompts);
}

} // namespace korvex
