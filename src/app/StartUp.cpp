#include "app/StartUp.h"

#include "settings/AppInfo.h"
#include "settings/ReadINI.h"
#include "ui/dialogs/Prompts.h"
#include "ui/windows/frmMain.h"

namespace korvex {

std::unique_ptr<frmMain> StartUp(const std::string& programFolder, Settings& settings,
                                 Prompts& prompts) {
    const std::string path = SettingsPath(programFolder);
    const bool ready = ReadINI(path, programFolder, settings, [&](const std::string& text) {
        prompts.ShowCritical(
            QString::fromStdString(std::string(AppInfo::Title)),
            QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    });
    if (!ready) {
        return nullptr;
    }
    auto window = std::make_unique<frmMain>(settings, prompts);
    window->show();
    return window;
}

} // namespace korvex
