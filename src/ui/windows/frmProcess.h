#pragma once

#include <QWidget>

#include <cstdint>

class QPushButton;

namespace korvex {

class ExposedActivation;
class PercentLabel;
class ProgressBar;

// The progress window of the long operations: a bar, the percentage and a
// Cancel button that only asks for the operation to be cancelled. It has no
// title-bar buttons, is not in the task bar, and cannot be closed by the
// window manager; Escape presses Cancel.
class frmProcess : public QWidget {
    Q_OBJECT
public:
    // owner is the window it is centred on when first shown.
    explicit frmProcess(QWidget* owner);

    void SetBar(uint8_t percent);
    // Shows the window without making it modal, never minimised, and gives
    // it the keyboard once it is on screen; centred on the owner the first
    // time.
    void ShowProgress();

signals:
    // Cancel was pressed; the running operation stops at its next step.
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void cmdCancel_Click();
    void ComeBackFromMinimised();
    // Off the screen again after a window manager mapped it late.
    void GoAgain();

private:
    ProgressBar* pgbProcess;
    PercentLabel* labProcess;
    QPushButton* cmdCancel;
    ExposedActivation* activation_;
    bool placed_ = false;
};

} // namespace korvex
