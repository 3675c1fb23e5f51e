#pragma once

#include "MainScreen.h"

#include "archive/BlockTables.h"
#include "startup/Settings.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace korvex {

class BlockListModel;
class BlockListView;
class Prompts;
class frmProcess;
class frmText;

// The main window: the archive path list, "Go", the block list with its popup
// menu, and the log. It holds the block tables of the last load and runs the
// load, extract and view commands.
class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(const Settings& settings, Prompts& prompts);
    ~frmMain() override;

    // Appends one entry and scrolls to it.
    void AddLog(const QString& text);
    void SetExtractEnabled(bool enabled);
    void SetViewEnabled(bool enabled);

    // The progress window, created on first use.
    frmProcess* Process();
    // The open viewer, or nullptr.
    frmText* Viewer() const;
    BlockListModel* Model() const { return model_; }
    const BlockTables& Tables() const { return tables_; }
    // True while a load or an extraction runs.
    bool IsBusy() const { return busy_; }

    // Set by the progress window's Cancel; cleared by each load and extraction.
    bool Cancelled = false;

    QComboBox* cbbPath;
    QPushButton* cmdGo;
    BlockListView* lstFiles;
    QPlainTextEdit* txtLog;
    QMenu* mnuMain;
    QAction* mnuExtract;
    QAction* mnuView;

public slots:
    void cmdGo_Click();
    void mnuExtract_Click();
    void mnuView_Click();
    void lstFiles_MouseUp(Qt::MouseButton button, QPoint position);
    void lstFiles_KeyboardMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void CentreOnScreen();
    void Form_Unload();
    // The selected row, or -1.
    int SelectedRow() const;
    void PopupAt(const QPoint& globalPosition);
    void SetBusy(bool busy);
    void ApplyMenuStates();
    // Closes the window when the user asked for it during an operation.
    void FinishOperation();

    const Settings& settings_;
    Prompts& prompts_;
    BlockTables tables_;
    BlockListModel* model_;
    MainScreen screen_;
    QPointer<frmProcess> process_;
    QPointer<frmText> viewer_;
    bool placed_ = false;
    bool busy_ = false;
    bool closePending_ = false;
    bool extractEnabled_ = false;
    bool viewEnabled_ = false;
};

} // namespace korvex
