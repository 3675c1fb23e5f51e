/*
 * Builds the main window and runs its commands on one shared set of block tables. Go fills
 * tables_, the list's model is built on the same tables_, and extract and view name a block by the
 * selected row plus one. Loads and extractions let events through while they run, so busy_ guards
 * the handlers against starting a second operation, and a request to close is remembered until the
 * running one has returned. Form_Unload then releases what the window holds.
 */
#include "frmMain.h"

#include "BlockListModel.h"
#include "BlockListView.h"
#include "ExtractCommand.h"
#include "Fonts.h"
#include "Icons.h"
#include "NameExtension.h"
#include "Placement.h"
#include "Prompts.h"
#include "TextCodec.h"
#include "Twips.h"
#include "frmProcess.h"
#include "frmText.h"

#include "archive/ExtractBlock.h"
#include "archive/LoadDirectory.h"
#include "archive/LogText.h"
#include "archive/ViewBlockText.h"
#include "startup/AppInfo.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>

#include <exception>

namespace korvex {

namespace {

// Bytes that the file name encoding cannot represent may not survive a trip through QString and
// back by ToPath.
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// Settings and prompts are kept by reference and must outlive the window. The model is given
// tables_, so tables_ has to stay declared before model_ in the class: members are initialised in
// that order. MainScreen gets the window before any widget exists.
frmMain::frmMain(const Settings& settings, Prompts& prompts)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings), prompts_(prompts), model_(new BlockListModel(tables_, this)),
      screen_(*this) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(Icons::Program());
    setFixedSize(Twips::Size(6495, 4980));

    cbbPath = new QComboBox(this);
    cbbPath->setObjectName(QStringLiteral("cbbPath"));
    cbbPath->setEditable(false);
    cbbPath->setGeometry(Twips::Rect(75, 75, 5160, 345));
    cbbPath->setFont(Fonts::CourierNew9());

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
    lstFiles->setColumnWidth(BlockListModel::NameColumn, Twips::ToPixels(3960));
    lstFiles->setColumnWidth(BlockListModel::BlockColumn, Twips::ToPixels(585));
    lstFiles->setColumnWidth(BlockListModel::SizeColumn, Twips::ToPixels(1500));

    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setGeometry(Twips::Rect(75, 3240, 6360, 1680));
    txtLog->setReadOnly(true);
    txtLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtLog->setTabChangesFocus(true);
    txtLog->setFont(Fonts::CourierNew9());
    txtLog->setUndoRedoEnabled(false);

    mnuMain = new QMenu(QStringLiteral("Main"), this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    mnuExtract = mnuMain->addAction(QStringLiteral("Extract block to file..."));
    mnuExtract->setObjectName(QStringLiteral("mnuExtract"));
    mnuView = mnuMain->addAction(QStringLiteral("View block as text..."));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    // Both enabled flags start as false, so both commands are off until something switches them
    // on.
    ApplyMenuStates();

    // Tab goes from Go to the list, the log, the path list and round again.
    setTabOrder(cmdGo, lstFiles);
    setTabOrder(lstFiles, txtLog);
    setTabOrder(txtLog, cbbPath);

    connect(cmdGo, &QPushButton::clicked, this, &frmMain::cmdGo_Click);
    connect(lstFiles, &BlockListView::MouseUp, this, &frmMain::lstFiles_MouseUp);
    connect(lstFiles, &BlockListView::KeyboardMenu, this, &frmMain::lstFiles_KeyboardMenu);
    connect(mnuExtract, &QAction::triggered, this, &frmMain::mnuExtract_Click);
    connect(mnuView, &QAction::triggered, this, &frmMain::mnuView_Click);

    // Needs the path list created above, which it fills.
    Form_Load();

    CentreOnScreen();
    cmdGo->setFocus();
}

void frmMain::CentreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        Placement::CentreOn(*this, screen->availableGeometry(), nullptr);
    }
}

void frmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred on the screen at start; the frame is known once it is shown.
    if (!placed_) {
        // Set once, so later show events leave the window where it is.
        placed_ = true;
        CentreOnScreen();
    }
}

frmMain::~frmMain() {
    // The viewer is created without a parent, so Qt does not delete it along with this window. The
    // progress window is a child and needs no delete here.
    if (viewer_) {
        delete viewer_;
    }
}

void frmMain::Form_Load() {
    setWindowTitle(QString::fromStdString(AppInfo::TitleWithVersion()) +
                   QStringLiteral(" - by Tavrin"));
    // The item shows the decoded path and carries the original bytes as its data. cmdGo_Click
    // reads the data, so a path that does not decode cleanly still opens.
    for (const std::string& path : settings_.ArchivePaths) {
        cbbPath->addItem(FromPath(path),
                         QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    }
    if (cbbPath->count() > 0) {
        cbbPath->setCurrentIndex(0);
    }
}

void frmMain::AddLog(const QString& text) {
    QString entry = text;
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A cursor of its own puts the text at the end wherever the user's caret is; moving the
    // visible cursor afterwards drops any selection in the log.
    QTextCursor cursor(txtLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(entry + QLatin1Char('\n'));
    txtLog->moveCursor(QTextCursor::End);
    txtLog->ensureCursorVisible();
}

// May be called while an operation runs: the flag is kept, and takes effect when SetBusy(false)
// applies the states again.
void frmMain::SetExtractEnabled(bool enabled) {
    extractEnabled_ = enabled;
    ApplyMenuStates();
}

void frmMain::SetViewEnabled(bool enabled) {
    viewEnabled_ = enabled;
    ApplyMenuStates();
}

void frmMain::ApplyMenuStates() {
    // While an operation runs its event passes let clicks through; the
    // commands stay off until it returns, Cancel keeps working.
    mnuExtract->setEnabled(extractEnabled_ && !busy_);
    mnuView->setEnabled(viewEnabled_ && !busy_);
}

// Called with true before a load or extraction and with false after it. A menu still open at the
// start is closed.
void frmMain::SetBusy(bool busy) {
    busy_ = busy;
    cmdGo->setEnabled(!busy);
    cbbPath->setEnabled(!busy);
    if (busy) {
        mnuMain->hide();
    }
    ApplyMenuStates();
}

frmText* frmMain::Viewer() const {
    return viewer_.data();
}

frmProcess* frmMain::Process() {
    // The pointer turns null when Form_Unload deletes the window, so a later call makes a new one.
    if (!process_) {
        process_ = new frmProcess(Cancelled, this);
        process_->setWindowIcon(Icons::Program());
    }
    return process_;
}

int frmMain::SelectedRow() const {
    // A row counts only if it is selected across all its columns; of several the first is taken.
    const QModelIndexList rows = lstFiles->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? -1 : rows.first().row();
}

void frmMain::cmdGo_Click() {
    if (busy_) {
        return;
    }
    // With an empty path list there is no data and the path is an empty string.
    const std::string path = cbbPath->currentData().toByteArray().toStdString();
    SetBusy(true);
    LoadDirectory(path, tables_, screen_);
    SetBusy(false);
    // Has to follow SetBusy(false), or closeEvent would put the close off once more.
    FinishOperation();
}

void frmMain::lstFiles_MouseUp(Qt::MouseButton button, QPoint position) {
    if (button != Qt::RightButton) {
        return;
    }
    PopupAt(lstFiles->viewport()->mapToGlobal(position));
}

void frmMain::lstFiles_KeyboardMenu() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Scrolled first, because visualRect() gives the place relative to the viewport as it stands
    // now.
    lstFiles->scrollTo(index);
    const QRect rect = lstFiles->visualRect(index);
    PopupAt(lstFiles->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(Twips::ToPixels(150), 1)));
    // Opened from the keyboard, the first command is ready for Return.
    if (mnuMain->isVisible()) {
        mnuMain->setActiveAction(mnuExtract->isEnabled() ? mnuExtract : mnuView);
    }
}

void frmMain::PopupAt(const QPoint& globalPosition) {
    if (busy_) {
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // Decided anew for each popup from the name of the selected row, so the state of the view
    // command is that of the row last asked about.
    SetViewEnabled(NameExtension::IsText(model_->Name(row)));
    mnuMain->popup(globalPosition);
}

void frmMain::mnuExtract_Click() {
    const int row = SelectedRow();
    if (busy_ || !mnuExtract->isEnabled() || row < 0) {
        return;
    }
    // Only the extraction itself is marked busy, not the time the command spends asking the user.
    ExtractCommand command(
        prompts_, this, FromPath(settings_.OutputDir), FromPath(tables_.ArchivePath),
        [this](int32_t block, const QString& path) {
            SetBusy(true);
            ExtractBlock(block, ToPath(path), tables_, settings_.BufferSize, screen_);
            SetBusy(false);
        });
    // Blocks count from 1 and rows from 0: row 4 is block 5.
    command.Run(model_->Name(row), row + 1);
    // A close asked for during the extraction waits until the whole command has returned, since
    // the command still uses this window as its parent.
    FinishOperation();
}

void frmMain::mnuView_Click() {
    if (busy_ || !mnuView->isEnabled()) {
        return;
    }
    const int row = SelectedRow();
    const int32_t block = row + 1; // 0 when no row is selected: the read fails and logs it
    // Viewing does not set busy_. Whatever is thrown while reading, decoding or showing ends as an
    // entry in the log instead of leaving the slot.
    try {
        std::string bytes;
        // On false the viewer, if there is one, keeps its former text.
        if (!ViewBlockText(block, tables_, screen_, bytes)) {
            return;
        }
        const QString text = TextCodec::Decode(bytes);
        // Frees the raw bytes before the viewer takes its text, so a large block is not held in
        // both forms longer than needed.
        bytes = std::string();
        // One viewer is reused: a second block replaces the text of the first.
        if (!viewer_) {
            viewer_ = new frmText();
        }
        const QString caption = QString::fromStdString(AppInfo::TitleWithVersion()) +
                                QStringLiteral(" - ") +
                                TextCodec::Decode(tables_.DirEntryOf(block).CutName());
        viewer_->SetText(caption, text);
        viewer_->ShowOver(this);
    } catch (const std::exception& failure) {
        AddLog(QString::fromLatin1(LogText::ErrorHeading.data(),
                                   static_cast<qsizetype>(LogText::ErrorHeading.size())) +
               QStringLiteral("\r\n") + QString::fromUtf8(failure.what()));
    }
}

void frmMain::FinishOperation() {
    if (closePending_) {
        // Cleared before close(), so the request is carried out once; closeEvent then finds busy_
        // false and lets the window go.
        closePending_ = false;
        close();
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // The running operation ends at its next event pass; the window
        // closes once it has returned.
        Cancelled = true;
        closePending_ = true;
        event->ignore();
        return;
    }
    // Reached only when nothing runs, so no operation is still using the tables or the progress
    // window deleted here.
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    if (process_) {
        delete process_;
    }
    // Only closed here; if the object still exists, the destructor deletes it.
    if (viewer_) {
        viewer_->close();
    }
    // The list is emptied before the tables behind it are erased.
    model_->Clear();
    tables_.Erase();
}

} // namespace korvex
