#pragma once

#include "format/BlockTables.h"
#include "ui/commands/SearchRun.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeView;

namespace korvex {

class SearchResultModel;

// "Find in blocks": searches the data of every listed block for a text or
// hex bytes, as korvex-cli grep does (the same SearchPattern and
// ArchiveSearch), on a thread of its own (SearchRun). Its matches join the
// list while it runs, in block and offset order, a batch from a timer;
// "Stop" (or Escape) ends it at once. The line above the list says how it
// went: "N matches in M blocks.", "No match.", "Search cancelled: ..." for a
// search stopped part way, and a line of its own for damaged blocks, so a
// partial search never reads as one that found nothing. Down in the pattern
// box goes to the matches; Return or a double click on a match asks the
// main window to show it.
class frmFindInBlocks : public QWidget {
    Q_OBJECT
public:
    // How often the list takes the matches found meanwhile.
    static constexpr int TakeMilliseconds = 50;
    // The most matches joining the list a tick, so that a tick stays short
    // however fast the search finds them.
    static constexpr std::size_t RowsPerTick = 50000;

    explicit frmFindInBlocks(QWidget* owner);
    ~frmFindInBlocks() override;

    // What to search: a copy of the tables listed now; null when none are.
    void SetTablesSource(std::function<std::shared_ptr<const BlockTables>()> source);
    // Shows the window (beside its owner the first time) with the pattern
    // selected for typing over.
    void ShowOver(QWidget* owner);
    // Whether the main window lets a search start (CommandStates).
    void SetFindEnabled(bool enabled);

    // Starts a search with the controls' choices; false when the pattern
    // is refused (the status line says why) or one cannot start.
    bool StartSearch();
    void StopSearch();
    bool Searching() const { return run_ != nullptr; }
    SearchResultModel* Results() const { return results_; }
    QString Status() const;
    QString Problem() const;

    QLineEdit* txtPattern;
    QRadioButton* optText;
    QRadioButton* optHex;
    QCheckBox* chkMatchCase;
    QComboBox* cbbEncoding;
    QPushButton* cmdFind;
    QPushButton* cmdStop;
    QProgressBar* prgSearch;
    QLabel* labStatus;
    QLabel* labProblem;
    QTreeView* lstResults;

signals:
    // A match chosen in the list, to be shown in a viewer.
    void OpenRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Moves the matches found since the last tick into the list, at most
    // RowsPerTick of them.
    void TakeResults();
    // Moves up to count of the matches taken into the list.
    void AppendTaken(std::size_t count);
    void Finish();
    void ShowProgress();
    void UpdateButtons();

    std::function<std::shared_ptr<const BlockTables>()> tablesSource_;
    SearchResultModel* results_;
    std::unique_ptr<SearchRun> run_;
    // A stopped run whose thread may still be ending its block.
    std::unique_ptr<SearchRun> ending_;
    SearchRun::Taken taken_;
    // The matches of taken_.rows already in the list.
    std::size_t appended_ = 0;
    QTimer* timer_;
    std::vector<std::string> errors_;
    int32_t total_ = 0;
    int32_t searched_ = 0;
    int64_t matches_ = 0;
    int32_t blocksWithMatches_ = 0;
    int32_t lastBlock_ = 0;
    bool findAllowed_ = true;
    bool placed_ = false;
};

} // namespace korvex
