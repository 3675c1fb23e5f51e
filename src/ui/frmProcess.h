#pragma once

#include <QWidget>

#include <cstdint>

class QPushButton;

namespace korvex {

class PercentLabel;
class ProgressBar;

// The progress window of the long operations: a bar, the percentage and a
// Cancel button that only sets the shared cancel flag. It has no title-bar
// buttons, is not in the task bar, and cannot be closed by the window
// manager; Escape presses Cancel.
class frmProcess : public QWidget {
    Q_OBJECT
public:
    // cancelled is the shared flag that Cancel sets; owner is the window it
    // is centred on when first shown.
    frmProcess(bool& cancelled, QWidget* owner);

    void SetBar(uint8_t percent);
    // Shows the window without making it modal; centred on the owner the
    // first time.
    void ShowProgress();

    ProgressBar* pgbProcess;
    PercentLabel* labProcess;
    QPushButton* cmdCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void cmdCancel_Click();

private:
    bool& cancelled_;
    bool placed_ = false;
};

} // namespace korvex
