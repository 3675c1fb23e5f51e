/*
 * Lists the blocks of an archive and runs the commands on them: loading, extracting, converting,
 * viewing, previewing and searching. Handlers refuse to start while the session is busy; those
 * that do long work run it through RunBusy and end with FinishOperation, which carries out a close
 * asked for meanwhile. The session holds the block tables and the busy flag, and its changes, like
 * those of the selection and the list, lead to UpdateActions, which sets what is enabled. Rows
 * count from 0 and blocks from 1, so row + 1 is the block throughout. The viewer windows are made
 * at first use and then reused.
 */
#include "ui/windows/frmMain.h"

#include "ui/accessibility/ScreenReaderAnnouncement.h"
#include "ui/accessibility/WindowAccessible.h"
#include "ui/commands/ConvertCommand.h"
#include "ui/commands/ConvertRun.h"
#include "ui/commands/DragOut.h"
#include "ui/commands/DroppedFiles.h"
#include "ui/commands/ExtractAllCommand.h"
#include "ui/commands/ExtractCommand.h"
#include "ui/commands/OpenStartFolder.h"
#include "ui/desktop/ActiveWindowKeeper.h"
#include "ui/desktop/PaintThreads.h"
#include "ui/desktop/StartActivation.h"
#include "ui/dialogs/Prompts.h"
#include "ui/geometry/FixedSize.h"
#include "ui/geometry/FrameWatcher.h"
#include "ui/geometry/Placement.h"
#include "ui/geometry/Twips.h"
#include "ui/hex/HexView.h"
#include "ui/list/BlockColumnFit.h"
#include "ui/list/BlockListModel.h"
#include "ui/list/BlockListView.h"
#include "ui/list/Icons.h"
#include "ui/list/SearchResultModel.h"
#include "ui/preview/PreviewJob.h"
#include "ui/preview/frmPreview.h"
#include "ui/text/TextCodec.h"
#include "ui/text/TextView.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PathComboBox.h"
#include "ui/windows/Session.h"
#include "ui/windows/frmFind.h"
#include "ui/windows/frmFindInBlocks.h"
#include "ui/windows/frmHex.h"
#include "ui/windows/frmProcess.h"
#include "ui/windows/frmText.h"
#include "viewing/TextLines.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"
#include "media/BlockBytes.h"
#include "media/decode/Palette.h"
#include "operations/Guarded.h"
#include "operations/LogEntry.h"
#include "operations/Percent.h"
#include "operations/ScreenProgress.h"
#include "operations/extract/ExtractBlock.h"
#include "operations/inspect/BlockFinder.h"
#include "operations/inspect/BlockKind.h"
#include "operations/load/LoadDirectory.h"
#include "settings/AppInfo.h"
#include "viewing/HexSource.h"
#include "viewing/ViewBlockText.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>

namespace korvex {

namespace {

// Settings and the archive code hold paths as bytes in the file system's encoding; this makes text
// of them for Qt.
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// The way back from text to bytes. A name that does not decode cleanly may not come back the same,
// so the path box keeps the original bytes beside the text it shows.
std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// The model is built on the session's tables, so the session has to exist first. Controls come
// next, then the helpers that take references to them, then the connections, and last the first
// state of the commands and the archive paths.
frmMain::frmMain(const Settings& settings, Prompts& prompts)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings), prompts_(prompts), session_(new Session(this)),
      model_(new BlockListModel(session_->Tables(), this)) {
    WindowAccessible::Install();
    // Before anything is painted: painting must never wait for a thread of
    // Qt's pool that cannot be made.
    PaintThreads::KeepReady();
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(Icons::Program());
    setFixedSize(Twips::Size(6495, 4980));
    new FixedSize(*this);

    cbbPath = new PathComboBox(this);
    cbbPath->setObjectName(QStringLiteral("cbbPath"));
    cbbPath->setEditable(false);
    cbbPath->setGeometry(Twips::Rect(75, 75, 5160, 345));
    cbbPath->setFont(Fonts::CourierNew9());
    cbbPath->setAccessibleName(QStringLiteral("Archive"));

    cmdGo = new QPushButton(QStringLiteral("Go"), this);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    cmdGo->setGeometry(Twips::Rect(5325, 60, 1095, 375));
    cmdGo->setAutoDefault(true);

    lstFiles = new BlockListView(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setGeometry(Twips::Rect(60, 495, 6375, 2670));
    lstFiles->setFont(Fonts::MsSansSerif825());
    lstFiles->setIconSize(QSize(16, 16));
    lstFiles->setModel(model_);
    lstFiles->header()->setStretchLastSection(false);
    lstFiles->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lstFiles->header()->setSectionsMovable(false);
    // The three columns take 3960 + 585 + 1500 = 6045 of the list's 6375 twips, which leaves 330
    // beside them.
    lstFiles->setColumnWidth(BlockListModel::NameColumn, Twips::ToPixels(3960));
    lstFiles->setColumnWidth(BlockListModel::BlockColumn, Twips::ToPixels(585));
    lstFiles->setColumnWidth(BlockListModel::SizeColumn, Twips::ToPixels(1500));
    lstFiles->setAccessibleName(QStringLiteral("Blocks"));
    // Shift and Ctrl with a click or the moving keys, and Ctrl+A, take
    // several rows; the single-block commands act on the current row.
    lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);

    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setGeometry(Twips::Rect(75, 3240, 6360, 1680));
    txtLog->setReadOnly(true);
    txtLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtLog->setTabChangesFocus(true);
    txtLog->setFont(Fonts::CourierNew9());
    // Entries are inserted through a text cursor, and each would otherwise be kept in the undo
    // history as well.
    txtLog->setUndoRedoEnabled(false);
    txtLog->setAccessibleName(QStringLiteral("Log"));

    mnuMain = new QMenu(QStringLiteral("Main"), this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    mnuExtract = mnuMain->addAction(QStringLiteral("Extract block to file..."));
    mnuExtract->setObjectName(QStringLiteral("mnuExtract"));
    mnuExtractConverted = mnuMain->addAction(QStringLiteral("Extract block as PNG/WAV..."));
    mnuExtractConverted->setObjectName(QStringLiteral("mnuExtractConverted"));
    mnuView = mnuMain->addAction(QStringLiteral("View block as text..."));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuMain->addSeparator();
    mnuExtractAll = mnuMain->addAction(QStringLiteral("Extract all blocks to folder..."));
    mnuExtractAll->setObjectName(QStringLiteral("mnuExtractAll"));
    mnuExtractSelected = mnuMain->addAction(QStringLiteral("Extract selected blocks to folder..."));
    mnuExtractSelected->setObjectName(QStringLiteral("mnuExtractSelected"));
    mnuViewHex = mnuMain->addAction(QStringLiteral("View block as hex..."));
    mnuViewHex->setObjectName(QStringLiteral("mnuViewHex"));
    mnuPreview = mnuMain->addAction(QStringLiteral("Preview block..."));
    mnuPreview->setObjectName(QStringLiteral("mnuPreview"));
    mnuFindInBlocks = mnuMain->addAction(QStringLiteral("Find in blocks..."));
    mnuFindInBlocks->setObjectName(QStringLiteral("mnuFindInBlocks"));
    mnuFindInBlocks->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    mnuFindInBlocks->setShortcutContext(Qt::WindowShortcut);
    // The menu is a popup that is mostly hidden, so the action is added to the window too, for its
    // shortcut to work while the menu is closed.
    addAction(mnuFindInBlocks);
    // Not in any menu: the window's own key, which moves no control.
    mnuOpen = new QAction(QStringLiteral("Open archive..."), this);
    mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    mnuOpen->setShortcut(QKeySequence::Open);
    mnuOpen->setShortcutContext(Qt::WindowShortcut);
    addAction(mnuOpen);
    setAcceptDrops(true);
    // While an operation runs, Escape here is Cancel, as in the progress window.
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey_->setObjectName(QStringLiteral("cancelKey"));
    connect(cancelKey_, &QShortcut::activated, session_, &Session::Cancel);

    // Made after the list, which it takes by reference. The progress window is handed over as a
    // function, so it is not created until something asks for it.
    screen_ = std::make_unique<MainScreen>(MainScreen::Parts{
        *session_, *model_, *lstFiles, *this, [this](const QString& text) { AddLog(text); },
        [this]() -> frmProcess& { return *Process(); }});
    // Takes screen_ by reference, so it comes after it. Its work goes through RunBusy, which keeps
    // the other commands from starting during the copy of a drag.
    dragOut_ =
        std::make_unique<DragOut>(session_->Tables(), settings_.BufferSize, *screen_,
                                  [this](const std::function<void()>& work) { RunBusy(work); });

    // Tab goes from Go to the list, the log and the path box, in that order.
    setTabOrder(cmdGo, lstFiles);
    setTabOrder(lstFiles, txtLog);
    setTabOrder(txtLog, cbbPath);

    connect(session_, &Session::Changed, this, &frmMain::UpdateActions);
    connect(cmdGo, &QPushButton::clicked, this, &frmMain::cmdGo_Click);
    connect(lstFiles, &BlockListView::MouseUp, this, &frmMain::lstFiles_MouseUp);
    connect(lstFiles, &BlockListView::KeyboardMenu, this, &frmMain::lstFiles_KeyboardMenu);
    connect(lstFiles, &BlockListView::DragRequested, this, &frmMain::lstFiles_DragRequested);
    connect(mnuExtract, &QAction::triggered, this, &frmMain::mnuExtract_Click);
    connect(mnuExtractConverted, &QAction::triggered, this, &frmMain::mnuExtractConverted_Click);
    connect(mnuView, &QAction::triggered, this, &frmMain::mnuView_Click);
    connect(mnuExtractAll, &QAction::triggered, this, &frmMain::mnuExtractAll_Click);
    connect(mnuExtractSelected, &QAction::triggered, this, &frmMain::mnuExtractSelected_Click);
    connect(mnuViewHex, &QAction::triggered, this, &frmMain::mnuViewHex_Click);
    connect(mnuFindInBlocks, &QAction::triggered, this, &frmMain::mnuFindInBlocks_Click);
    connect(mnuPreview, &QAction::triggered, this, &frmMain::mnuPreview_Click);
    connect(lstFiles, &BlockListView::OpenRequested, this, &frmMain::mnuPreview_Click);
    // An open preview follows the current row.
    connect(lstFiles->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Passing false leaves the preview where it is and the keyboard in the list, so the user
        // can go on moving through the rows. Row changes during an operation, such as the clearing
        // of the list by a load, are passed over.
        if (preview_ && preview_->isVisible() && !session_->IsBusy()) {
            Preview(CurrentRow(), false);
        }
    });
    // The selection and the current row can change one without the other, as when Ctrl and a click
    // take a row out of the selection, so both signals are needed.
    connect(lstFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMain::UpdateActions);
    connect(lstFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frmMain::UpdateActions);
    // The number of rows is one of the inputs of the command states, so the list filling or
    // emptying counts as a change too.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &frmMain::UpdateActions);
    connect(model_, &QAbstractItemModel::modelReset, this, &frmMain::UpdateActions);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &frmMain::ShowFind);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { FindAgain(false); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previous, &QShortcut::activated, this, [this] { FindAgain(true); });
    connect(mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    // Centred with the frame, once the window manager has put one around it.
    new FrameWatcher(*this, [this](const QMargins& frame) {
        // Empty margins mean that no frame is known yet. After the first real frame the flag stops
        // this, so a later change of the frame does not pull the window away from where the user
        // has put it.
        if (!frameKnown_ && !frame.isNull()) {
            frameKnown_ = true;
            CentreOnScreen();
        }
    });

    // With the keyboard at start, unless a load started at once has its
    // progress window up by then.
    new StartActivation(*this, [this] { return !session_->IsBusy(); });

    UpdateActions();
    Form_Load();

    CentreOnScreen();
    cmdGo->setFocus();
}

// Runs in the constructor, at the first show and once the frame is known, because the frame
// changes the outer size that is to be centred. Without a primary screen the window stays where it
// is.
void frmMain::CentreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        Placement::CentreOn(*this, screen->availableGeometry(), nullptr);
    }
}

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred on the screen at start; the frame is known once it is shown.
    if (!placed_) {
        // Once only: a window shown again later keeps the place the user gave it.
        placed_ = true;
        CentreOnScreen();
    }
}

// These three windows are created without a parent, so Qt does not delete them along with this
// one.
frmMain::~frmMain() {
    if (viewer_) {
        delete viewer_;
    }
    if (hex_) {
        delete hex_;
    }
    if (preview_) {
        delete preview_;
    }
}

void frmMain::Form_Load() {
    setWindowTitle(QString::fromStdString(AppInfo::TitleWithVersion()) +
                   QStringLiteral(" - by Tavrin"));
    // Each item shows the decoded path and carries the bytes from the settings as its data.
    // cmdGo_Click loads from the data, so a name that does not decode cleanly can still be opened.
    for (const std::string& path : settings_.ArchivePaths) {
        cbbPath->addItem(FromPath(path),
                         QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    }
    if (cbbPath->count() > 0) {
        cbbPath->setCurrentIndex(0);
    }
}

void frmMain::AddLog(const QString& text) {
    // A line of megabytes would take the layout minutes: the shown line is
    // cut (the operation had the whole value).
    const QByteArray utf8 = text.toUtf8();
    // The view is made over utf8's own memory, so utf8 has to live until the call has returned.
    const std::string shown =
        LogEntry::Shown(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    QString entry = QString::fromStdString(shown);
    // The log and the announcement below use the same text, with one form of line break.
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A cursor of its own writes at the end wherever the user's caret stands; inserting at the
    // caret would replace any text selected there.
    QTextCursor cursor(txtLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(entry + QLatin1Char('\n'));
    // Moves the visible caret as well, so text the user had selected in the log is no longer
    // selected after a new entry.
    txtLog->moveCursor(QTextCursor::End);
    txtLog->ensureCursorVisible();
    // The keyboard is mostly in the block list: a screen reader would not
    // speak the entry otherwise.
    ScreenReaderAnnouncement::Announce(*txtLog, entry);
}

void frmMain::SetExtractEnabled(bool enabled) {
    session_->SetExtractEnabled(enabled);
}

void frmMain::SetViewEnabled(bool enabled) {
    session_->SetViewEnabled(enabled);
}

// Gathers what CommandStates needs from the session, the model and the selection, without changing
// any of them.
CommandStates::Inputs frmMain::StateInputs() const {
    CommandStates::Inputs in;
    in.busy = session_->IsBusy();
    in.lastLoad = session_->LastLoad();
    in.viewAllowed = session_->ViewEnabled();
    in.convertAllowed = session_->ConvertEnabled();
    in.rows = model_->rowCount();
    in.hasCurrentRow = CurrentRow() >= 0;
    const QItemSelectionModel* selection = lstFiles->selectionModel();
    in.selectedRows = selection != nullptr && selection->hasSelection() ? 1 : 0;
    if (in.selectedRows > 0) {
        int rows = 0;
        // Adds up the heights of the ranges instead of visiting every row, which stays quick when
        // Ctrl+A has taken a long list. Rows 2 to 4 and row 8 make 3 + 1 = 4.
        for (const QItemSelectionRange& range : selection->selection()) {
            rows += range.height();
        }
        // There is a selection at this point, so the count must not fall to 0.
        in.selectedRows = std::max(1, rows);
    }
    return in;
}

// Sets every command from one set of inputs, so no handler needs to switch single actions on or
// off. It runs on each signal that may change an input and must stay cheap. The handlers test
// isEnabled again for themselves, as they can also be reached by a key, a double click or a direct
// call.
void frmMain::UpdateActions() {
    const CommandStates states = CommandStates::Derive(StateInputs());
    cmdGo->setEnabled(states.go);
    cbbPath->setEnabled(states.path);
    mnuExtract->setEnabled(states.extract);
    mnuExtractConverted->setEnabled(states.extractConverted);
    mnuView->setEnabled(states.view);
    mnuExtractAll->setEnabled(states.extractAll);
    mnuExtractSelected->setEnabled(states.extractSelected);
    mnuViewHex->setEnabled(states.viewHex);
    mnuPreview->setEnabled(states.preview);
    mnuOpen->setEnabled(states.open);
    mnuFindInBlocks->setEnabled(states.findInBlocks);
    // The search windows do not exist until first used; FindInBlocks and Finder call this again
    // after making theirs, so a new window starts in the right state.
    if (blockFinder_) {
        blockFinder_->SetFindEnabled(states.findInBlocks);
    }
    if (find_) {
        find_->SetFindEnabled(states.find);
    }
    // While an operation runs, Escape in this window is Cancel.
    cancelKey_->setEnabled(session_->IsBusy());
    // A context menu still open would offer commands that cannot run now.
    if (session_->IsBusy()) {
        mnuMain->hide();
    }
}

// Marks the session busy around an operation. The operation has to return normally, because the
// flag is cleared after it and not on an exception; Load, Extract and ExtractConverted guard their
// own work for this. FinishOperation belongs after this call, when the flag is down again and a
// pending close can go through.
template <typename Operation>
void frmMain::RunBusy(Operation&& operation) {
    session_->SetBusy(true);
    operation();
    session_->SetBusy(false);
}

frmText* frmMain::Viewer() const {
    return viewer_.data();
}

frmHex* frmMain::HexViewer() const {
    return hex_.data();
}

frmPreview* frmMain::Previewer() const {
    return preview_.data();
}

// Creates the find window at first use. The connection is made once with it, since a second one
// would search twice for each request.
frmFind* frmMain::Finder() {
    if (!find_) {
        find_ = new frmFind(this);
        connect(find_, &frmFind::FindNextRequested, this,
                [this](const QString& text) { FindNext(text); });
        UpdateActions();
    }
    return find_;
}

frmFindInBlocks* frmMain::FindInBlocks() {
    if (!blockFinder_) {
        blockFinder_ = new frmFindInBlocks(this);
        // The search reads a copy of the tables listed when it starts, so a
        // load meanwhile changes nothing under it.
        blockFinder_->SetTablesSource([this]() -> std::shared_ptr<const BlockTables> {
            // Null tells the search window that there is nothing to search.
            if (model_->rowCount() == 0) {
                return nullptr;
            }
            return std::make_shared<const BlockTables>(session_->Tables());
        });
        connect(blockFinder_, &frmFindInBlocks::OpenRequested, this, [this](int row) {
            const SearchResultModel* results = blockFinder_->Results();
            // The row comes from the results list and is checked against what the list holds now.
            // The match is shown from the tables that were searched, so it still opens in the
            // right archive after another one has been loaded here.
            if (row < 0 || row >= results->rowCount() || results->Tables() == nullptr) {
                return;
            }
            const SearchResultModel::Row& match = results->At(row);
            ShowMatch(*results->Tables(), match.Block, match.Offset, match.Length);
        });
        UpdateActions();
    }
    return blockFinder_;
}

// Creates the progress window at first use and ties its cancel request to the session, as the
// Escape key is.
frmProcess* frmMain::Process() {
    if (!process_) {
        process_ = new frmProcess(this);
        process_->setWindowIcon(Icons::Program());
        connect(process_, &frmProcess::CancelRequested, session_, &Session::Cancel);
    }
    return process_;
}

// The row the single-block commands act on, or -1 without a selection. The current row counts only
// while it is selected; otherwise the topmost selected row is taken. If Ctrl and a click have just
// deselected row 5 and rows 2 and 7 remain, the answer is 2.
int frmMain::CurrentRow() const {
    const QItemSelectionModel* selection = lstFiles->selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        return -1;
    }
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) {
        return current.row();
    }
    int first = -1;
    // Ranges come in no promised order, so all of them are looked at for the smallest top.
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.isValid() && (first < 0 || range.top() < first)) {
            first = range.top();
        }
    }
    return first;
}

// The selected blocks in ascending order, each once, whatever the order in which the rows were
// picked. Ranges of rows 6 to 7 and then row 2 give blocks 3, 7 and 8.
std::vector<int32_t> frmMain::SelectedBlocks() const {
    std::vector<int32_t> blocks;
    const QItemSelectionModel* selection = lstFiles->selectionModel();
    if (selection == nullptr) {
        return blocks;
    }
    const int rows = model_->rowCount();
    // One flag per row: ranges that share a row mark it once, and reading the flags from the top
    // puts the blocks in order.
    std::vector<bool> selected(static_cast<std::size_t>(rows), false);
    for (const QItemSelectionRange& range : selection->selection()) {
        // Both ends are held within the model's rows, as the index goes straight into the flags.
        for (int row = std::max(0, range.top()); row <= range.bottom() && row < rows; ++row) {
            selected[static_cast<std::size_t>(row)] = true;
        }
    }
    for (int row = 0; row < rows; ++row) {
        if (selected[static_cast<std::size_t>(row)]) {
            blocks.push_back(row + 1);
        }
    }
    return blocks;
}

// Also called from code after archives have been added, so it checks for a running operation
// itself rather than relying on the button.
void frmMain::cmdGo_Click() {
    if (session_->IsBusy()) {
        return;
    }
    // With no item selected the data is empty and so is the path, which leaves it to the load to
    // fail and report.
    const std::string path = cbbPath->currentData().toByteArray().toStdString();
    // Made before the load, whose progress window may take the activation, so that Restore can
    // give it back.
    ActiveWindowKeeper keeper(*this);
    RunBusy([&] { Load(path); });
    // After the load, when the list has its rows; 585 twips is the width the column was given at
    // start.
    BlockColumnFit::Apply(*lstFiles, BlockListModel::BlockColumn, Twips::ToPixels(585));
    keeper.Restore();
    // Comes last, because it may close the window and with that clear the list and the tables.
    FinishOperation();
}

// Works in two guarded steps: the first clears the list and fills the tables, the second logs how
// that went. An exception in the first becomes an outcome and is logged like other failures.
void frmMain::Load(const std::string& path) {
    BlockTables& tables = session_->Tables();
    const OperationOutcome outcome = GuardOutcome([&] {
        session_->SetExtractEnabled(true);
        // The old rows go before LoadDirectory changes the tables that the model shows.
        screen_->ClearList();
        screen_->FocusList();
        // A cancel left from an earlier operation must not end this one at its start.
        screen_->ClearCancelled();
        // Lives inside the guarded step, so it is gone before the outcome is logged, also when the
        // load throws.
        ScreenProgress progress(*screen_, LoadPercent);
        OperationOutcome loaded = LoadDirectory(path, tables, *screen_, progress);
        progress.Finish();
        return loaded;
    });
    // A failure to report is not reported again.
    GuardOutcome([&] {
        screen_->AddLog(LogEntry::Load(outcome, tables.Count()));
        // Extraction was allowed before the load began and is taken back here, as a failed load
        // leaves nothing to extract or view.
        if (outcome.IsFailed()) {
            screen_->SetExtractEnabled(false);
            screen_->SetViewEnabled(false);
        }
        return OperationOutcome::Done();
    });
}

// Copies one block to path, with the same two steps as Load. The tables are passed by reference
// and have to stay unchanged until it returns, which the busy state of the callers sees to.
void frmMain::Extract(int32_t block, const std::string& path, const BlockTables& tables) {
    // Read once, so the log names the buffer size that the copy used.
    const int32_t buffer = settings_.BufferSize;
    const OperationOutcome outcome = GuardOutcome([&] {
        screen_->ClearCancelled();
        ScreenProgress progress(*screen_, CopyPercent);
        OperationOutcome extracted = ExtractBlock(block, path, tables, buffer, progress);
        progress.Finish();
        return extracted;
    });
    GuardOutcome([&] {
        screen_->AddLog(LogEntry::Extraction(outcome, path, buffer));
        return OperationOutcome::Done();
    });
}

// Like Extract, except that it makes no progress object of its own: ConvertRun::Run is handed the
// screen.
void frmMain::ExtractConverted(int32_t block, const std::string& path, const BlockTables& tables) {
    const OperationOutcome outcome =
        GuardOutcome([&] { return ConvertRun::Run(tables, block, path, *screen_); });
    GuardOutcome([&] {
        screen_->AddLog(LogEntry::Extraction(outcome, path, settings_.BufferSize));
        return OperationOutcome::Done();
    });
}

void frmMain::lstFiles_DragRequested() {
    // Taken before the drag starts, so the blocks dragged are those selected at that moment.
    const std::vector<int32_t> blocks = SelectedBlocks();
    if (session_->IsBusy() || blocks.empty()) {
        return;
    }
    dragOut_->Start(lstFiles, blocks);
    // The window may have been asked to close while the drag was copying.
    FinishOperation();
}

void frmMain::lstFiles_MouseUp(Qt::MouseButton button, QPoint position) {
    if (button != Qt::RightButton) {
        return;
    }
    // The position is in the viewport's coordinates, not the list's, which also has a header above
    // the rows.
    PopupAt(lstFiles->viewport()->mapToGlobal(position));
}

void frmMain::lstFiles_KeyboardMenu() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Scrolled to first, since the rectangle of a row out of view would put the menu outside the
    // list.
    lstFiles->scrollTo(index);
    const QRect rect = lstFiles->visualRect(index);
    // Just below the row and 150 twips in from its left edge, so the row stays readable above the
    // menu.
    PopupAt(lstFiles->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(Twips::ToPixels(150), 1)));
    // Opened from the keyboard, the first command is ready for Return.
    if (mnuMain->isVisible()) {
        // If the first command is disabled, View is made the active one instead.
        mnuMain->setActiveAction(mnuExtract->isEnabled() ? mnuExtract : mnuView);
    }
}

// Opens the menu for the current row. What the row allows is put into the session before the menu
// shows, so its commands are right from the start.
void frmMain::PopupAt(const QPoint& globalPosition) {
    if (session_->IsBusy()) {
        return;
    }
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    SetViewEnabled(model_->Kind(row).ViewableAsText);
    // The block's first bytes tell; a block that cannot be read offers none.
    session_->SetConvertEnabled(ConvertRun::TargetOf(session_->Tables(), row + 1) !=
                                media::BlockConverter::Target::None);
    // Returns at once and leaves the menu open, so a command runs later and its handler has to
    // check the state again.
    mnuMain->popup(globalPosition);
}

void frmMain::mnuExtract_Click() {
    // Taken before any dialog opens, so the whole command works on one row.
    const int row = CurrentRow();
    if (session_->IsBusy() || !mnuExtract->isEnabled() || row < 0) {
        return;
    }
    const BlockTables& tables = session_->Tables();
    // Active as the command begins; its dialogs take the activation meanwhile.
    ActiveWindowKeeper keeper(*this);
    // Being busy begins in the callback and so covers the copy itself; what the command does
    // outside it runs with the session free.
    ExtractCommand command(prompts_, this, FromPath(settings_.OutputDir),
                           [this, &tables](int32_t block, const QString& path) {
                               RunBusy([&] { Extract(block, ToPath(path), tables); });
                           });
    command.Run(model_->Name(row), row + 1);
    keeper.Restore();
    FinishOperation();
}

void frmMain::mnuExtractConverted_Click() {
    const int row = CurrentRow();
    if (session_->IsBusy() || !mnuExtractConverted->isEnabled() || row < 0) {
        return;
    }
    const BlockTables& tables = session_->Tables();
    // Worked out again, because PopupAt kept no more than whether there is a target at all, and
    // the command needs to know which.
    const media::BlockConverter::Target target = ConvertRun::TargetOf(tables, row + 1);
    if (target == media::BlockConverter::Target::None) {
        return;
    }
    ActiveWindowKeeper keeper(*this);
    ConvertCommand command(
        prompts_, this, FromPath(settings_.OutputDir),
        [this, &tables](int32_t block, const QString& path, media::BlockConverter::Target) {
            RunBusy([&] { ExtractConverted(block, ToPath(path), tables); });
        });
    command.Run(model_->Name(row), row + 1, target);
    keeper.Restore();
    FinishOperation();
}

void frmMain::mnuExtractAll_Click() {
    if (session_->IsBusy() || !mnuExtractAll->isEnabled()) {
        return;
    }
    ActiveWindowKeeper keeper(*this);
    // The command gets RunBusy as a function and decides itself which part of its work is the
    // batch.
    ExtractAllCommand command(prompts_, this, FromPath(settings_.OutputDir), session_->Tables(),
                              settings_.BufferSize, *screen_,
                              [this](const std::function<void()>& batch) { RunBusy(batch); });
    command.Run();
    keeper.Restore();
    FinishOperation();
}

void frmMain::mnuExtractSelected_Click() {
    if (session_->IsBusy() || !mnuExtractSelected->isEnabled()) {
        return;
    }
    // Read before the dialogs, so a later change of the selection does not change what is
    // extracted.
    const std::vector<int32_t> blocks = SelectedBlocks();
    if (blocks.empty()) {
        return;
    }
    ActiveWindowKeeper keeper(*this);
    ExtractAllCommand command(prompts_, this, FromPath(settings_.OutputDir), session_->Tables(),
                              settings_.BufferSize, *screen_,
                              [this](const std::function<void()>& batch) { RunBusy(batch); });
    command.RunSelected(blocks);
    keeper.Restore();
    FinishOperation();
}

void frmMain::mnuViewHex_Click() {
    if (session_->IsBusy() || !mnuViewHex->isEnabled()) {
        return;
    }
    // Without a selection this is block 0, and ShowHex logs the error if it cannot be opened.
    ShowHex(session_->Tables(), CurrentRow() + 1);
}

// Shows a block of the given tables, which may be the session's or those a search has kept.
// Returns false when nothing was shown. A refused open and an exception both leave their text in
// error, so one line at the end logs either.
bool frmMain::ShowHex(const BlockTables& tables, int32_t block) {
    std::string error;
    const bool shown = RunGuarded(
        [&] {
            // The block is opened before the viewer is touched, so a
            // failure leaves it as it was.
            auto source = std::make_unique<HexSource>();
            if (!source->Open(tables, block, error)) {
                return false;
            }
            if (!hex_) {
                // The window and its connection are made once; later blocks replace the source in
                // the same window.
                hex_ = new frmHex();
                connect(hex_->txtHex, &HexView::ReadFailed, this, [this](const QString& failure) {
                    screen_->AddLog(LogEntry::Error(failure.toStdString()));
                });
            }
            const QString caption =
                QString::fromStdString(AppInfo::TitleWithVersion()) + QStringLiteral(" - ") +
                TextCodec::Decode(tables.NameOf(block)) + QStringLiteral(" (hex)");
            hex_->SetSource(caption, std::move(source));
            hex_->ShowOver(this);
            return true;
        },
        error);
    if (!shown) {
        screen_->AddLog(LogEntry::Error(error));
    }
    return shown;
}

void frmMain::mnuFindInBlocks_Click() {
    if (session_->IsBusy() || !mnuFindInBlocks->isEnabled()) {
        return;
    }
    // Not run through RunBusy: the search has a thread of its own, and this window stays usable
    // meanwhile.
    FindInBlocks()->ShowOver(this);
}

// Shows a match in the viewer that suits the block: as text where its name allows that and the
// text can be shown, otherwise as hex. False means that the block is not in the tables or that
// neither viewer could show it.
bool frmMain::ShowMatch(const BlockTables& tables, int32_t block, int64_t offset, int64_t length) {
    if (!tables.HasBlock(block)) {
        return false;
    }
    if (BlockKind::Of(tables.NameOf(block)).ViewableAsText && ShowText(tables, block)) {
        TextView* text = viewer_->txtText;
        // Offsets are cut to the text's size while still 64 bits wide, and narrowed after that. In
        // a text of 100 bytes, a match at 98 of length 5 selects 98 to 100.
        const auto start = static_cast<uint32_t>(std::min<int64_t>(offset, text->Lines().Size()));
        const auto end =
            static_cast<uint32_t>(std::min<int64_t>(offset + length, text->Lines().Size()));
        text->Select(start, end);
        // The end first and then the start: both are in view if they fit, and the start wins if
        // they do not.
        text->ScrollTo(end);
        text->ScrollTo(start);
        return true;
    }
    if (!ShowHex(tables, block)) {
        return false;
    }
    hex_->txtHex->SelectBytes(offset, length);
    return true;
}

void frmMain::ShowFind() {
    Finder()->ShowOver(this, lstFiles);
}

// Selects the next block whose name matches and returns whether there was one. The find window is
// fetched first, because the outcome is shown there even when the search came from F3.
bool frmMain::FindNext(const QString& text, bool backwards) {
    frmFind* finder = Finder();
    if (session_->IsBusy() || text.isEmpty()) {
        return false;
    }
    // Kept before the search, so F3 repeats a text that found nothing as well.
    lastFind_ = text;
    // The same choice as korvex-cli's, always without regard to case.
    const BlockTables& tables = session_->Tables();
    const int32_t rows = model_->rowCount();
    const NamePattern pattern = BlockFinder::PatternFor(tables, rows, TextCodec::Characters(text),
                                                        NamePattern::Case::Insensitive);
    // Starts from the current block, or from 0 when none is selected. The result is a block number
    // too, with 0 for no match.
    const int32_t found = BlockFinder::Next(tables, rows, pattern, CurrentRow() + 1,
                                            backwards ? BlockFinder::Direction::Backward
                                                      : BlockFinder::Direction::Forward);
    finder->ShowOutcome(found > 0);
    if (found == 0) {
        return false;
    }
    // Back from block to row: block 12 is row 11.
    const QModelIndex index = model_->index(found - 1, 0);
    // Replaces the whole selection, so the commands act on the block found and not on rows picked
    // earlier.
    lstFiles->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    lstFiles->scrollTo(index);
    return true;
}

void frmMain::FindAgain(bool backwards) {
    // Nothing has been searched for yet, so the user is asked for a text first.
    if (lastFind_.isEmpty()) {
        ShowFind();
        return;
    }
    // FindNext also answers false while an operation runs, which is no failed search and opens no
    // window.
    if (!FindNext(lastFind_, backwards) && !session_->IsBusy()) {
        // The window says so.
        Finder()->ShowOver(this, lstFiles);
    }
}

void frmMain::mnuView_Click() {
    if (session_->IsBusy() || !mnuView->isEnabled()) {
        return;
    }
    const int row = CurrentRow();
    // 0 when no row is selected: the read fails and logs it.
    ShowText(session_->Tables(), row + 1);
}

// Shows a block in the text viewer and returns whether it did. The read reports through an outcome
// of its own; building the lines and filling the window may throw and are guarded apart from it.
bool frmMain::ShowText(const BlockTables& tables, int32_t block) {
    std::string bytes;
    const OperationOutcome read = ViewBlockText(block, tables, bytes);
    // A viewer already open keeps its text, since nothing has touched it so far.
    if (!read.IsDone()) {
        screen_->AddLog(LogEntry::Failure(read, {}));
        return false;
    }
    std::string error;
    const bool shown = RunGuarded(
        [&] {
            // The lines are indexed before the viewer is touched, so a
            // failure here leaves it as it was.
            TextLines text(std::move(bytes));
            if (!viewer_) {
                viewer_ = new frmText();
            }
            const QString caption = QString::fromStdString(AppInfo::TitleWithVersion()) +
                                    QStringLiteral(" - ") + TextCodec::Decode(tables.NameOf(block));
            viewer_->SetText(caption, std::move(text));
            viewer_->ShowOver(this);
            return true;
        },
        error);
    if (!shown) {
        screen_->AddLog(LogEntry::Error(error));
    }
    return shown;
}

void frmMain::mnuPreview_Click() {
    if (session_->IsBusy() || !mnuPreview->isEnabled()) {
        return;
    }
    Preview(CurrentRow(), true);
}

// Prepares a job for the row's block and hands it to the preview window. With show false an open
// preview follows the list without being raised; with true it is brought up and given the
// keyboard.
void frmMain::Preview(int row, bool show) {
    const BlockTables& tables = session_->Tables();
    const int32_t block = row + 1;
    // There may be no row, as after the list has been cleared; the preview then stays as it is.
    if (row < 0 || block > tables.Count()) {
        return;
    }
    if (!preview_) {
        preview_ = new frmPreview();
        connect(preview_, &frmPreview::PreviewFailed, this, [this](const QString& description) {
            // A failure can arrive after the user has moved on, so the name comes from the job
            // being previewed and not from the current row.
            const QString name =
                preview_ && preview_->Job() ? TextCodec::Decode(preview_->Job()->Name) : QString();
            screen_->AddLog(LogEntry::Error(
                (QStringLiteral("Cannot preview \"") + name + QStringLiteral("\": ") + description)
                    .toStdString()));
        });
        connect(preview_, &frmPreview::TextRequested, this, [this] {
            if (!session_->IsBusy() && preview_ && preview_->Job()) {
                ShowText(session_->Tables(), preview_->Job()->Block);
            }
        });
        connect(preview_, &frmPreview::HexRequested, this, [this] {
            // The hex command works from the current row, so it runs only while that is still the
            // block previewed. The text request above passes the job's block number instead.
            if (!session_->IsBusy() && preview_ && preview_->Job() &&
                CurrentRow() + 1 == preview_->Job()->Block) {
                mnuViewHex_Click();
            }
        });
        // Gives the keyboard back to the list when the preview closes.
        connect(preview_, &frmPreview::Closed, this, [this] {
            activateWindow();
            lstFiles->setFocus();
        });
    }
    const QString name = TextCodec::Decode(tables.NameOf(block));
    const QString caption = QString::fromStdString(AppInfo::TitleWithVersion()) +
                            QStringLiteral(" - ") + name + QStringLiteral(" (preview)");
    FileError error;
    auto job = std::make_shared<PreviewJob>();
    job->Block = block;
    // The job has its own copy of the name, as a load may replace the tables while the job is in
    // use.
    job->Name = std::string(tables.NameOf(block));
    auto archive = std::make_shared<ArchiveFile>();
    media::MediaOutcome opened;
    // Opening the archive and fetching the block's bytes share one outcome, so both failures are
    // reported in one place.
    if (!archive->Open(tables.ArchivePath, error)) {
        opened = media::MediaOutcome::Failed(media::MediaOutcome::Kind::Read, error.Text);
    } else {
        opened = media::BlockBytes::Of(*archive, tables, block, job->Bytes);
    }
    if (!opened.IsDone()) {
        // The window is told as well as the log; it would otherwise go on showing the former block
        // under the new selection.
        preview_->ShowFailure(caption, QString::fromStdString(opened.Description));
        screen_->AddLog(
            LogEntry::Error((QStringLiteral("Cannot preview \"") + name + QStringLiteral("\": ") +
                             QString::fromStdString(opened.Description))
                                .toStdString()));
    } else {
        // The blocks that may be palettes, for a raw picture; their bytes
        // tell on the worker's thread.
        constexpr std::size_t MaxCandidates = 256;
        for (int32_t other = 1;
             other <= tables.Count() && job->PaletteBlocks.size() < MaxCandidates; ++other) {
            BlockReader reader;
            FileError ignored;
            // Locate comes first, since the size and range are read from what it found. A block of
            // 767 bytes is passed over, one of 768 is kept. Errors go to ignored: a block that
            // cannot be located is just no candidate, and nothing is logged for it.
            if (!reader.Locate(tables, other, ignored) || reader.Size() < 768 ||
                reader.Size() > media::Palette::MaxBytes ||
                !reader.CheckInside(archive->Size(), ignored)) {
                continue;
            }
            // Notes where the palette lies, without reading it now.
            job->PaletteBlocks.push_back({std::string(tables.NameOf(other)),
                                          TextCodec::Decode(tables.NameOf(other)),
                                          reader.Range().Start, reader.Size()});
        }
        // Moved after the loop, which still needs the archive's size; the job then keeps the
        // archive open for as long as it lives.
        job->Archive = std::move(archive);
        preview_->Preview(caption, std::move(job));
    }
    // Reached after a failure too, so the user sees the reason in the window.
    if (show) {
        preview_->ShowOver(this);
        preview_->FocusContent();
    }
}

// Carries out a close that came while an operation ran. The flag is lowered first, so the request
// is used up whatever close() leads to. To be called when the session is no longer busy, as
// closeEvent would otherwise put the close off again.
void frmMain::FinishOperation() {
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Blocks dragged from this window's own list are no archives to open.
    if (event->source() != nullptr) {
        return;
    }
    if (!session_->IsBusy() && !DroppedFiles::Of(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles::Of(event->mimeData());
    // Checked again, as an operation may have begun since the drag entered the window.
    if (session_->IsBusy() || files.isEmpty()) {
        return;
    }
    // A drop adds the archives and selects one; loading it is left to Go.
    AddArchives(files);
    event->acceptProposedAction();
}

// Adds the archives and loads the first of those given. An empty list changes nothing and starts
// no load.
void frmMain::OpenArchives(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    AddArchives(paths);
    // Queued, so the window is on screen and painted before the load runs.
    QTimer::singleShot(0, this, [this] { cmdGo_Click(); });
}

void frmMain::mnuOpen_Click() {
    if (session_->IsBusy() || !mnuOpen->isEnabled()) {
        return;
    }
    // The dialog starts from the archive selected now, with the output folder handed over as the
    // other choice.
    const QString selected = FromPath(cbbPath->currentData().toByteArray().toStdString());
    const QString start = OpenStartFolder::For(selected, FromPath(settings_.OutputDir));
    std::optional<QString> chosen;
    {
        // The block ends the keeper's life before the load, for which cmdGo_Click makes its own.
        ActiveWindowKeeper keeper(*this);
        chosen = prompts_.ChooseArchive(this, QStringLiteral("Open archive"), start);
        keeper.Restore();
    }
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    // Made absolute, so the entry does not depend on the current folder later.
    AddArchives({QFileInfo(*chosen).absoluteFilePath()});
    cmdGo_Click();
}

// Adds the files that are not listed yet and selects the first one given, new or not. The list
// must not be empty: first would stay -1 and the box would lose its selection.
void frmMain::AddArchives(const QStringList& files) {
    int first = -1;
    for (const QString& file : files) {
        // An archive the list holds already, however it is spelled there, is
        // selected rather than added again.
        const QString identity = QFileInfo(file).canonicalFilePath();
        int index = -1;
        // The loop ends at the first match, as index is then no longer negative.
        for (int i = 0; i < cbbPath->count() && index < 0; ++i) {
            const QString listed = FromPath(cbbPath->itemData(i).toByteArray().toStdString());
            if (listed == file ||
                (!identity.isEmpty() && QFileInfo(listed).canonicalFilePath() == identity)) {
                index = i;
            }
        }
        if (index < 0) {
            // The bytes go in as the item's data, the same form as the paths from the settings.
            const QByteArray path = QFile::encodeName(file);
            cbbPath->addItem(file, path);
            index = cbbPath->count() - 1;
        }
        if (first < 0) {
            first = index;
        }
    }
    cbbPath->setCurrentIndex(first);
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (session_->IsBusy()) {
        // The running operation ends at its next event pass; the window
        // closes once it has returned.
        session_->Cancel();
        // Remembered for FinishOperation, which the running command calls at its end.
        closePending_ = true;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

// Closes what belongs to this window and empties the list. The viewers are closed here and deleted
// in the destructor; the progress window is deleted at once.
void frmMain::Form_Unload() {
    if (process_) {
        delete process_;
    }
    if (viewer_) {
        viewer_->close();
    }
    if (hex_) {
        hex_->close();
    }
    if (preview_) {
        preview_->close();
    }
    if (find_) {
        find_->close();
    }
    if (blockFinder_) {
        blockFinder_->close();
    }
    // The model shows the session's tables, so its rows go before the tables do.
    model_->Clear();
    session_->Tables().Erase();
}

} // namespace korvex
