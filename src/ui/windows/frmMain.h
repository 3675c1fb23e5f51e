#pragma once

#include "ui/windows/MainScreen.h"

#include "settings/Settings.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;

namespace korvex {

class BlockListModel;
class BlockListView;
class Prompts;
class Session;
class frmProcess;
class frmText;

// The main window: the archive path list, "Go", the block list with its popup
// menu, and the log. It runs the load, extract and view commands on the
// session it owns; what its controls offer follows from the session's state
// in UpdateActions().
class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(const Settings& settings, Prompts& prompts);
    ~frmMain() override;

    // Appends one entry and scrolls to it.
    void AddLog(const QString& text);
    void SetExtractEnabled(bool enabled);
    void SetViewEnabled(bool enabled);

    Session& CurrentSession() { return *session_; }
    // The progress window, created on first use.
    frmProcess* Process();
    // The open viewer, or nullptr.
    frmText* Viewer() const;

public slots:
    void cmdGo_Click();
    void mnuExtract_Click();
    void mnuView_Click();
    void mnuExtractAll_Click();
    void lstFiles_MouseUp(Qt::MouseButton button, QPoint position);
    void lstFiles_KeyboardMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Form_Load();
    void CentreOnScreen();
    void Form_Unload();
    // Every control's enabled state, from the session's.
    void UpdateActions();
    // The selected row, or -1.
    int SelectedRow() const;
    void PopupAt(const QPoint& globalPosition);
    // Runs a load or an extraction with the commands off.
    template <typename Operation>
    void RunBusy(Operation&& operation);
    // Closes the window when the user asked for it during an operation.
    void FinishOperation();
    // Adds dropped archives to the path list for this run and selects the first.
    void AddDroppedArchives(const QStringList& files);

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
    QAction* mnuView;
    QAction* mnuExtractAll;
    QShortcut* cancelKey_;

    std::unique_ptr<MainScreen> screen_;
    QPointer<frmProcess> process_;
    QPointer<frmText> viewer_;
    bool placed_ = false;
    bool frameKnown_ = false;
    bool closePending_ = false;
};

} // namespace korvex
