#pragma once

#include "ui/windows/CommandStates.h"
#include "ui/windows/MainScreen.h"

#include "settings/Settings.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;

namespace korvex {

class BlockTables;
class DragOut;

class BlockListModel;
class BlockListView;
class Prompts;
class Session;
class frmFind;
class frmFindInBlocks;
class frmHex;
class frmPreview;
class frmProcess;
class frmText;

// The main window: the archive path list, "Go", the block list with its popup
// menu, and the log. It runs the load, extract, view and find commands on the
// session it owns; what every control offers follows from CommandStates,
// derived in UpdateActions() from the session and the list's rows.
//
// Ctrl+F opens the find window; F3 and Shift+F3 find the next and the
// previous block matching its last text. Ctrl+Shift+F (and the popup's
// "Find in blocks...") opens frmFindInBlocks over the listed blocks' data;
// a match chosen there opens in the hex viewer, or for a text block in the
// text viewer, with the match selected.
class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(const Settings& settings, Prompts& prompts);
    ~frmMain() override;

    // Appends one entry and scrolls to it.
    void AddLog(const QString& text);
    void SetExtractEnabled(bool enabled);
    void SetViewEnabled(bool enabled);

    // The archives of the command line: each joins the path list for this
    // run as a dropped one does, the first is selected, and its load starts
    // as soon as the event loop runs, as if "Go" were pressed. A missing or
    // unreadable one is not left out: its load logs why it failed.
    void OpenArchives(const QStringList& paths);

    Session& CurrentSession() { return *session_; }
    // The progress window, created on first use.
    frmProcess* Process();
    // The open viewer, or nullptr.
    frmText* Viewer() const;
    frmHex* HexViewer() const;
    frmPreview* Previewer() const;
    // The find window, created on first use.
    frmFind* Finder();
    // "Find in blocks", created on first use.
    frmFindInBlocks* FindInBlocks();
    // What the commands offer now, and what it is derived from.
    CommandStates::Inputs StateInputs() const;
    // The row the single-block commands act on: the current row when it is
    // selected, else the first selected row; -1 when none is selected.
    int CurrentRow() const;
    // The selected rows' block numbers, in block order.
    std::vector<int32_t> SelectedBlocks() const;

public slots:
    void cmdGo_Click();
    void mnuExtract_Click();
    // "Extract block as PNG/WAV...".
    void mnuExtractConverted_Click();
    void mnuView_Click();
    void mnuExtractAll_Click();
    void mnuExtractSelected_Click();
    void mnuViewHex_Click();
    // "Preview block...", Enter and a double click on a row.
    void mnuPreview_Click();
    void mnuFindInBlocks_Click();
    // Shows bytes [offset, offset + length) of a block of tables selected:
    // in the text viewer for a block viewable as text, else in the hex
    // viewer; false (logged) when the block cannot be read.
    bool ShowMatch(const BlockTables& tables, int32_t block, int64_t offset, int64_t length);
    // Ctrl+F.
    void ShowFind();
    // Selects and shows the next (or previous) row matching text after
    // the current one, going round; false when none matches.
    bool FindNext(const QString& text, bool backwards = false);
    // F3 and Shift+F3: the last text again.
    void FindAgain(bool backwards);
    // Ctrl+O: the open dialog, then the chosen archive joins the path list
    // and is loaded.
    void mnuOpen_Click();
    void lstFiles_MouseUp(Qt::MouseButton button, QPoint position);
    void lstFiles_KeyboardMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The directory load of the Go button: the list emptied and focused, the
    // load with the progress window, then its log entry and the commands'
    // states from its outcome.
    void Load(const std::string& path);
    // One block to a file the user chose: the extraction with the progress
    // window, then its log entry.
    void Extract(int32_t block, const std::string& path, const BlockTables& tables);
    // One block converted into the file or folder the user chose, on a
    // thread of its own with the progress window, then its log entry.
    void ExtractConverted(int32_t block, const std::string& path, const BlockTables& tables);
    // The selected rows dragged out as files.
    void lstFiles_DragRequested();

    void Form_Load();
    void CentreOnScreen();
    void Form_Unload();
    // Every control's enabled state, from the session's.
    void UpdateActions();
    // Shows what the block of row holds in the preview, created on first
    // use; show brings the window up, else only its content follows.
    void Preview(int row, bool show);
    void PopupAt(const QPoint& globalPosition);
    // Runs a load or an extraction with the commands off.
    template <typename Operation>
    void RunBusy(Operation&& operation);
    // Closes the window when the user asked for it during an operation.
    void FinishOperation();
    // Opens a block of tables in the hex or the text viewer; false (logged)
    // when it cannot be read.
    bool ShowHex(const BlockTables& tables, int32_t block);
    bool ShowText(const BlockTables& tables, int32_t block);
    // Adds archives to the path list for this run, each once, and selects
    // the first.
    void AddArchives(const QStringList& files);

    const Settings& settings_;
    Prompts& prompts_;
    Session* session_;
    BlockListModel* model_;

    QComboBox* cbbPath;
    QPushButton* cmdGo;
    BlockListView* lstFiles;
    QPlainTextEdit* txtLog;
    QMenu* mnuMain;
    QAction* mnuExtract;
    QAction* mnuExtractConverted;
    QAction* mnuView;
    QAction* mnuExtractAll;
    QAction* mnuExtractSelected;
    QAction* mnuViewHex;
    QAction* mnuPreview;
    QAction* mnuFindInBlocks;
    QAction* mnuOpen;
    QShortcut* cancelKey_;

    std::unique_ptr<MainScreen> screen_;
    // After screen_, so that it goes first: its files go when the window does.
    std::unique_ptr<DragOut> dragOut_;
    QPointer<frmProcess> process_;
    QPointer<frmText> viewer_;
    QPointer<frmHex> hex_;
    QPointer<frmPreview> preview_;
    QPointer<frmFind> find_;
    QPointer<frmFindInBlocks> blockFinder_;
    QString lastFind_;
    bool placed_ = false;
    bool frameKnown_ = false;
    bool closePending_ = false;
};

} // namespace korvex
