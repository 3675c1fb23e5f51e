#pragma once

#include "Child.h"
#include "FakePrompts.h"

#include "ArchiveBuilder.h"
#include "FileBytes.h"
#include "TempDir.h"

#include "settings/Settings.h"
#include "ui/windows/frmMain.h"

#include <QString>

#include <memory>
#include <string>

namespace korvex::test {

// A main window over archives written by the builder, with scripted dialogs.
class GuiFixture {
public:
    GuiFixture();
    ~GuiFixture();

    // Writes an archive into the fixture's folder and returns its path.
    std::string WriteArchive(const std::string& name, const ArchiveBuilder& builder,
                             ArchiveBuilder::Layout* layout = nullptr);
    // Creates and shows the main window over the given archive paths.
    frmMain& OpenWindow(const std::vector<std::string>& archivePaths);
    // Opens the window over an archive of one 200,000-byte block, "big.smk",
    // copied in pieces of 1000 bytes (a progress window long enough to act
    // in), and loads it.
    frmMain& LoadOneLargeBlock();
    // Presses "Go" with the mouse and returns once the load has finished.
    void ClickGo();
    // The log's text, entries ended by line feeds.
    QString LogText() const;
    int RowCount() const;
    // Right-clicks row (from 0) and returns whether the popup opened.
    bool RightClickRow(int row);
    void ClosePopup();
    // Waits for pending deletions and events.
    static void Settle();

    TempDir dir;
    Settings settings;
    FakePrompts prompts;
    std::unique_ptr<frmMain> window;
};

} // namespace korvex::test
