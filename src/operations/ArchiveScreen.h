#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// What the archive operations need from the screen, in three parts: the log,
// the progress window with its event passes and cancel flag, and the block
// list with its menu states. The windows implement all of it; tests and the
// command-line program implement what they use.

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

// The block list and the commands of its popup menu.
class ListScreen {
public:
    virtual ~ListScreen() = default;
    // One row per block, in block order; name is the cut name's bytes. The
    // block tables hold block blockNumber, its records and its size, before
    // this call, so the list may draw its row from them.
    virtual void AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) = 0;
    virtual void ClearList() = 0;
    virtual void FocusList() = 0;
    virtual void SetExtractEnabled(bool enabled) = 0;
    virtual void SetViewEnabled(bool enabled) = 0;
};

// What an extraction uses: the log and the progress window.
class OperationScreen : public LogScreen, public ProgressScreen {};

// What a directory load uses: everything.
class ArchiveScreen : public OperationScreen, public ListScreen {};

} // namespace korvex
