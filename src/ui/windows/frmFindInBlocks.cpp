/*
 * Runs a pattern search over the blocks of the listed archive and shows its matches, progress and
 * damaged blocks. StartSearch checks the input, resets the counters and gives a SearchRun the
 * tables, block numbers and pattern. From then on a timer calls TakeResults, which collects what
 * the run has handed over and passes the list a limited number of rows per tick. A run ends in
 * Finish, reached from TakeResults once everything is drained or from StopSearch. A set run_ means
 * that a search is running: the buttons, Escape and StartSearch go by it.
 */
#include "ui/windows/frmFindInBlocks.h"

#include "ui/accessibility/WindowAccessible.h"
#include "ui/geometry/Placement.h"
#include "ui/geometry/Twips.h"
#include "ui/list/Icons.h"
#include "ui/list/SearchResultModel.h"

#include "operations/search/SearchEncoding.h"
#include "operations/search/SearchPattern.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

namespace korvex {

namespace {

// 1234567 as "1,234,567".
QString Grouped(int64_t number) {
    QString digits = QString::number(number);
    // Commas go in from the right, so the places still to come do not shift: 1234567 gets one at 4
    // and one at 1, and -2 ends the loop. For a negative number the bound is 1, or -123 would
    // become -,123.
    for (qsizetype at = digits.size() - 3; at > (number < 0 ? 1 : 0); at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return digits;
}

QString Matches(int64_t count) {
    return Grouped(count) + (count == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"));
}

QString Blocks(int64_t count) {
    return Grouped(count) + (count == 1 ? QStringLiteral(" block") : QStringLiteral(" blocks"));
}

} // namespace

frmFindInBlocks::frmFindInBlocks(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      results_(new SearchResultModel(this)), timer_(new QTimer(this)) {
    WindowAccessible::Install();
    setObjectName(QStringLiteral("frmFindInBlocks"));
    setWindowTitle(QStringLiteral("Find in blocks"));
    setWindowIcon(Icons::Program());

    auto* patternLabel = new QLabel(QStringLiteral("Find:"), this);
    txtPattern = new QLineEdit(this);
    txtPattern->setObjectName(QStringLiteral("txtPattern"));
    txtPattern->setAccessibleName(QStringLiteral("Pattern"));
    patternLabel->setBuddy(txtPattern);

    optText = new QRadioButton(QStringLiteral("Text"), this);
    optText->setObjectName(QStringLiteral("optText"));
    optText->setChecked(true);
    optHex = new QRadioButton(QStringLiteral("Hex bytes"), this);
    optHex->setObjectName(QStringLiteral("optHex"));
    auto* kind = new QButtonGroup(this);
    kind->addButton(optText);
    kind->addButton(optHex);
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));

    auto* encodingLabel = new QLabel(QStringLiteral("Encoding:"), this);
    cbbEncoding = new QComboBox(this);
    cbbEncoding->setObjectName(QStringLiteral("cbbEncoding"));
    cbbEncoding->setAccessibleName(QStringLiteral("Encoding"));
    encodingLabel->setBuddy(cbbEncoding);
    for (const auto& [label, name] :
         {std::pair{"Windows-1252", "cp1252"}, std::pair{"UTF-8", "utf-8"},
          std::pair{"UTF-16LE", "utf-16le"}, std::pair{"UTF-16BE", "utf-16be"},
          std::pair{"All", "all"}}) {
        // The second string is the item's data, which StartSearch hands to SearchEncodings::Parse.
        // The label can be reworded freely, the name cannot.
        cbbEncoding->addItem(QString::fromLatin1(label), QString::fromLatin1(name));
    }
    // The last item is the initial choice, so a new encoding has to go in before "All".
    cbbEncoding->setCurrentIndex(cbbEncoding->count() - 1);

    cmdFind = new QPushButton(QStringLiteral("Find"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdStop = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));

    prgSearch = new QProgressBar(this);
    prgSearch->setObjectName(QStringLiteral("prgSearch"));
    prgSearch->setAccessibleName(QStringLiteral("Blocks searched"));
    // QProgressBar shows a moving busy indicator for a range of 0 to 0, so the upper bound is kept
    // at 1 or more, here and wherever the range is set from total_.
    prgSearch->setRange(0, 1);
    prgSearch->setValue(0);
    prgSearch->setFormat(QStringLiteral("%v of %m blocks"));

    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setAccessibleName(QStringLiteral("Search outcome"));
    labStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labProblem = new QLabel(this);
    labProblem->setObjectName(QStringLiteral("labProblem"));
    labProblem->setAccessibleName(QStringLiteral("Damaged blocks"));
    labProblem->setWordWrap(true);
    labProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labProblem->hide();

    lstResults = new QTreeView(this);
    lstResults->setObjectName(QStringLiteral("lstResults"));
    lstResults->setAccessibleName(QStringLiteral("Matches"));
    lstResults->setRootIsDecorated(false);
    lstResults->setItemsExpandable(false);
    // Spares the view from measuring each row of a long result list; it holds only as long as the
    // rows share one height.
    lstResults->setUniformRowHeights(true);
    lstResults->setAllColumnsShowFocus(true);
    lstResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResults->setModel(results_);
    lstResults->header()->setStretchLastSection(true);
    lstResults->header()->setSectionsMovable(false);
    lstResults->setColumnWidth(SearchResultModel::NameColumn, Twips::ToPixels(2400));
    lstResults->setColumnWidth(SearchResultModel::BlockColumn, Twips::ToPixels(700));
    lstResults->setColumnWidth(SearchResultModel::OffsetColumn, Twips::ToPixels(1300));

    auto* grid = new QGridLayout(this);
    grid->addWidget(patternLabel, 0, 0);
    grid->addWidget(txtPattern, 0, 1, 1, 4);
    grid->addWidget(cmdFind, 0, 5);
    auto* choices = new QHBoxLayout;
    choices->addWidget(optText);
    choices->addWidget(optHex);
    choices->addSpacing(Twips::ToPixels(200));
    choices->addWidget(chkMatchCase);
    choices->addSpacing(Twips::ToPixels(200));
    choices->addWidget(encodingLabel);
    choices->addWidget(cbbEncoding);
    choices->addStretch(1);
    grid->addLayout(choices, 1, 1, 1, 4);
    grid->addWidget(cmdStop, 1, 5);
    grid->addWidget(prgSearch, 2, 0, 1, 6);
    grid->addWidget(labStatus, 3, 0, 1, 6);
    grid->addWidget(labProblem, 4, 0, 1, 6);
    grid->addWidget(lstResults, 5, 0, 1, 6);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    resize(Twips::Size(9000, 6000));

    // Tab visits the options before Find, although Find stands beside the pattern box. Each call
    // puts its second widget right after its first, so the pairs must keep forming one chain.
    setTabOrder(txtPattern, optText);
    setTabOrder(optText, optHex);
    setTabOrder(optHex, chkMatchCase);
    setTabOrder(chkMatchCase, cbbEncoding);
    setTabOrder(cbbEncoding, cmdFind);
    setTabOrder(cmdFind, cmdStop);
    setTabOrder(cmdStop, lstResults);

    // The timer fires in the window's own thread, so the model and the labels are updated there
    // and not from the search thread. StartSearch starts it.
    timer_->setInterval(TakeMilliseconds);
    connect(timer_, &QTimer::timeout, this, &frmFindInBlocks::TakeResults);
    connect(cmdFind, &QPushButton::clicked, this, &frmFindInBlocks::StartSearch);
    connect(txtPattern, &QLineEdit::returnPressed, this, &frmFindInBlocks::StartSearch);
    connect(cmdStop, &QPushButton::clicked, this, &frmFindInBlocks::StopSearch);
    // Hex digits hold no case nor encoding.
    connect(optHex, &QRadioButton::toggled, this, [this](bool hex) {
        chkMatchCase->setEnabled(!hex);
        cbbEncoding->setEnabled(!hex);
    });
    // The signal carries the row in the result list, not a block number.
    connect(lstResults, &QTreeView::activated, this,
            [this](const QModelIndex& index) { emit OpenRequested(index.row()); });
    UpdateButtons();
}

frmFindInBlocks::~frmFindInBlocks() = default;

void frmFindInBlocks::SetTablesSource(std::function<std::shared_ptr<const BlockTables>()> source) {
    tablesSource_ = std::move(source);
}

void frmFindInBlocks::ShowOver(QWidget* owner) {
    // Later calls leave the window where the user moved it. A call without an owner does not use
    // up the placement.
    if (!placed_ && owner != nullptr) {
        placed_ = true;
        Placement::Beside(*this, *owner, Placement::OuterRect(*owner));
    }
    show();
    raise();
    activateWindow();
    txtPattern->setFocus();
    txtPattern->selectAll();
}

void frmFindInBlocks::SetFindEnabled(bool enabled) {
    findAllowed_ = enabled;
    UpdateButtons();
}

// Find needs both the permission from outside and no running search, which is why findAllowed_ is
// kept apart from the button's state. Call this after every change of run_ or findAllowed_.
void frmFindInBlocks::UpdateButtons() {
    cmdFind->setEnabled(findAllowed_ && !run_);
    cmdStop->setEnabled(run_ != nullptr);
}

QString frmFindInBlocks::Status() const {
    return labStatus->text();
}

// isHidden() asks about the label itself. isVisible() would also be false while the whole window
// is closed, and the text would be lost to the caller.
QString frmFindInBlocks::Problem() const {
    return labProblem->isHidden() ? QString() : labProblem->text();
}

// Returns true only when a run was started. The checks come before anything is reset, so a pattern
// that is refused leaves the earlier matches in the list.
bool frmFindInBlocks::StartSearch() {
    if (run_ || !findAllowed_) {
        return false;
    }
    std::shared_ptr<const BlockTables> tables = tablesSource_ ? tablesSource_() : nullptr;
    if (!tables || tables->Count() == 0) {
        labStatus->setText(QStringLiteral("No archive is listed."));
        return false;
    }
    SearchPattern::Options options;
    options.kind = optHex->isChecked() ? SearchPattern::Kind::Hex : SearchPattern::Kind::Fixed;
    options.ignoreCase = !chkMatchCase->isChecked();
    const std::string encoding = cbbEncoding->currentData().toString().toStdString();
    SearchEncodings::Parse(encoding, options.encodings);
    // "all" is the one name that does not count as an explicit choice of encoding.
    options.explicitEncoding = encoding != "all";
    SearchPattern pattern;
    std::string error;
    if (!SearchPattern::Make(txtPattern->text().toStdString(), options, pattern, error)) {
        labStatus->setText(QString::fromStdString(error));
        labProblem->hide();
        return false;
    }
    std::vector<int32_t> blocks;
    blocks.reserve(static_cast<std::size_t>(tables->Count()));
    // Block numbers run from 1 to Count() inclusive: a count of 3 gives 1, 2 and 3.
    for (int32_t block = 1; block <= tables->Count(); ++block) {
        blocks.push_back(block);
    }
    // A run stopped before goes when its thread has ended its block.
    ending_.reset();
    results_->Reset(tables);
    taken_ = {};
    appended_ = 0;
    errors_.clear();
    // Taken here because the vector is moved into the run below.
    total_ = static_cast<int32_t>(blocks.size());
    searched_ = 0;
    matches_ = 0;
    blocksWithMatches_ = 0;
    // No block has the number 0, so the first row always counts as a new block.
    lastBlock_ = 0;
    labProblem->hide();
    run_ = std::make_unique<SearchRun>(tables, std::move(blocks), std::move(pattern));
    run_->Start();
    timer_->start();
    ShowProgress();
    UpdateButtons();
    return true;
}

void frmFindInBlocks::StopSearch() {
    if (!run_) {
        return;
    }
    run_->Stop();
    // What was handed over so far is shown; nothing after it.
    TakeResults();
    // TakeResults may itself have reached Finish, which lets go of run_, so it is tested again.
    if (run_) {
        Finish();
    }
}

void frmFindInBlocks::AppendTaken(std::size_t count) {
    // The count is cut to the rows still waiting, so a caller may ask for more than there are.
    count = std::min(count, taken_.rows.size() - appended_);
    for (std::size_t i = appended_; i < appended_ + count; ++i) {
        // Counts changes of block number: rows of blocks 4, 4 and 7 make two blocks. This relies
        // on the rows of one block being adjacent, also across calls, for which lastBlock_ is a
        // member.
        if (taken_.rows[i].Block != lastBlock_) {
            lastBlock_ = taken_.rows[i].Block;
            ++blocksWithMatches_;
        }
    }
    results_->Append(taken_.rows, appended_, count);
    appended_ += count;
    // The buffer is emptied only once all its rows are in the list; until then appended_ marks
    // where the next call goes on.
    if (appended_ == taken_.rows.size()) {
        taken_.rows.clear();
        appended_ = 0;
    }
}

void frmFindInBlocks::TakeResults() {
    if (!run_) {
        // A tick without a run has nothing to collect and ends the timer.
        timer_->stop();
        return;
    }
    run_->Take(taken_);
    AppendTaken(RowsPerTick);
    for (std::string& error : taken_.errors) {
        errors_.push_back(std::move(error));
    }
    // The errors were moved to errors_ above; left here, they would be added again at the next
    // tick.
    taken_.errors.clear();
    searched_ = taken_.searched;
    matches_ = taken_.matches;
    // The run can be done while rows still wait. If RowsPerTick were 500 and 1,200 rows arrived
    // with the end of the run, two ticks would append 500 each and the third the last 200 before
    // finishing.
    if (taken_.finished && taken_.rows.empty()) {
        Finish();
        return;
    }
    ShowProgress();
}

void frmFindInBlocks::ShowProgress() {
    prgSearch->setRange(0, std::max(1, total_));
    prgSearch->setValue(searched_);
    // The count is the run's own total, so it can be ahead of the rows already in the list.
    labStatus->setText(QStringLiteral("Searching: ") + Matches(matches_) + QStringLiteral(" in ") +
                       Grouped(searched_) + QStringLiteral(" of ") + Blocks(total_) +
                       QStringLiteral(" searched..."));
}

// Needs run_ to be set, and leaves it empty.
void frmFindInBlocks::Finish() {
    timer_->stop();
    // Every match handed over is in the list before the outcome is said.
    AppendTaken(taken_.rows.size());
    // Stopped at 12 of 40 blocks is a cancelled search; stopped with all 40 searched gives the
    // ordinary outcome. This has to be read before run_ is given away below.
    const bool cancelled = run_->Stopped() && searched_ < total_;
    if (run_->Stopped() && !taken_.finished) {
        // Its thread ends at its next block; the window goes on without it.
        ending_ = std::move(run_);
    }
    // Already empty if the run was moved to ending_; otherwise the run is destroyed here.
    run_.reset();
    prgSearch->setRange(0, std::max(1, total_));
    prgSearch->setValue(searched_);
    if (cancelled) {
        labStatus->setText(QStringLiteral("Search cancelled: ") + Matches(matches_) +
                           QStringLiteral(" in ") + Grouped(searched_) + QStringLiteral(" of ") +
                           Blocks(total_) + QStringLiteral(" searched."));
    } else if (matches_ == 0) {
        labStatus->setText(QStringLiteral("No match."));
    } else {
        labStatus->setText(Matches(matches_) + QStringLiteral(" in ") + Blocks(blocksWithMatches_) +
                           QStringLiteral("."));
    }
    if (!errors_.empty()) {
        QString problem = QString::fromStdString(errors_.front());
        // The first error is shown in full and the rest as a number: three errors add "(and 2
        // other damaged blocks; the other blocks were searched)", two errors use the singular.
        if (errors_.size() > 1) {
            problem += QStringLiteral(" (and ") +
                       Grouped(static_cast<int64_t>(errors_.size() - 1)) +
                       (errors_.size() == 2 ? QStringLiteral(" other damaged block;")
                                            : QStringLiteral(" other damaged blocks;")) +
                       (cancelled ? QStringLiteral(" the search was cancelled)")
                                  : QStringLiteral(" the other blocks were searched)"));
        } else {
            problem += cancelled ? QStringLiteral(" (the search was cancelled)")
                                 : QStringLiteral(" (the other blocks were searched)");
        }
        labProblem->setText(problem);
        labProblem->show();
    }
    // Comes after run_ is emptied, since that is what turns Find on again and Stop off.
    UpdateButtons();
    // A row the user has already chosen stays current. While the pattern box has the focus no row
    // is picked; the Down key in keyPressEvent does it then.
    if (lstResults->currentIndex().row() < 0 && results_->rowCount() > 0 &&
        !txtPattern->hasFocus()) {
        lstResults->setCurrentIndex(results_->index(0, 0));
    }
}

void frmFindInBlocks::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // The first Escape ends a running search and keeps the window with its matches; the next
        // one closes it.
        if (run_) {
            StopSearch();
        } else {
            close();
        }
        return;
    }
    // Down from the pattern box goes to the matches.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
        txtPattern->hasFocus() && results_->rowCount() > 0) {
        event->accept();
        lstResults->setFocus(Qt::TabFocusReason);
        // A match that is already current keeps its place when the keyboard comes back to the
        // list.
        if (!lstResults->currentIndex().isValid()) {
            lstResults->setCurrentIndex(results_->index(0, 0));
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmFindInBlocks::closeEvent(QCloseEvent* event) {
    // Does nothing without a run. With one, Finish also stops the timer, so no tick goes on behind
    // the closed window.
    StopSearch();
    QWidget::closeEvent(event);
}

} // namespace korvex
