#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// The screen of a program that runs the operations: its log and its progress
// window with the event passes and the cancel flag. The operations report
// through Progress (see ScreenProgress) and return their outcome; the
// program writes the log.

// The log of the main window.
class LogScreen {
public:
    virtual ~LogScreen() = default;
    // One entry; its lines are separated by CR LF.
    virtual void AddLog(const std::string& text) = 0;
};

// The progress window of a long operation.
class ProgressScreen {
public:
    virtual ~ProgressScreen() = default;
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void SetBar(uint8_t percent) = 0;
    // After every piece of an extraction: the bytes copied so far and the
    // block's data size, for a caller that weighs its progress by bytes.
    virtual void PieceCopied(int32_t /*copied*/, int32_t /*size*/) {}
    // Lets pending window events run; a click on Cancel arrives here.
    virtual void DoEvents() = 0;
    // The shared cancel flag, set only by the progress window's Cancel button.
    virtual bool Cancelled() const = 0;
    virtual void ClearCancelled() = 0;
};

// What an extraction uses: the log and the progress window.
class OperationScreen : public LogScreen, public ProgressScreen {};

} // namespace korvex
