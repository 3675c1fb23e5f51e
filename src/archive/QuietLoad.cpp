#include "QuietLoad.h"

#include "ArchiveScreen.h"
#include "LoadDirectory.h"
#include "LogEntry.h"

namespace korvex {

namespace {

class QuietScreen : public ArchiveScreen {
public:
    explicit QuietScreen(std::function<bool()> cancelled) : cancelled_(std::move(cancelled)) {}
    void AddFileItem(int32_t, std::string_view, int32_t) override {}
    void ClearList() override {}
    void FocusList() override {}
    void SetExtractEnabled(bool) override {}
    void SetViewEnabled(bool) override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetBar(uint8_t) override {}
    void AddLog(const std::string& text) override { entry = text; }
    void DoEvents() override {}
    bool Cancelled() const override { return cancelled_ && cancelled_(); }
    void ClearCancelled() override {}

    std::string entry;

private:
    std::function<bool()> cancelled_;
};

} // namespace

bool QuietLoad(const std::string& path, BlockTables& tables, std::string& error,
               std::function<bool()> cancelled) {
    QuietScreen screen(std::move(cancelled));
    LoadDirectory(path, tables, screen);
    if (screen.entry.rfind(LogEntry::LoadedHeading, 0) == 0) {
        return true;
    }
    const std::string heading = LogEntry::Error("");
    error =
        screen.entry.rfind(heading, 0) == 0 ? screen.entry.substr(heading.size()) : screen.entry;
    return false;
}

} // namespace korvex
