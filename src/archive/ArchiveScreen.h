#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// What the archive operations need from the screen. The windows implement it;
// tests implement it with a fake that records every call.
class ArchiveScreen {
public:
    virtual ~ArchiveScreen() = default;

    // One list row per block, in block order; name is the cut name's bytes.
    virtual void AddFileItem(int32_t blockNumber, std::string_view name, int32_t size) = 0;
    virtual void ClearList() = 0;
    virtual void FocusList() = 0;
    virtual void SetExtractEnabled(bool enabled) = 0;
    virtual void SetViewEnabled(bool enabled) = 0;

    // The progress window.
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void SetBar(uint8_t percent) = 0;
    // After every piece of an extraction: the bytes copied so far and the
    // block's data size, for a caller that weighs its progress by bytes.
    virtual void PieceCopied(int32_t /*copied*/, int32_t /*size*/) {}

    // One entry of the log; lines are separated by CR LF.
    virtual void AddLog(const std::string& text) = 0;

    // Lets pending window events run; a click on Cancel arrives here.
    virtual void DoEvents() = 0;

    // The shared cancel flag, set only by the progress window's Cancel button.
    virtual bool Cancelled() const = 0;
    virtual void ClearCancelled() = 0;
};

} // namespace korvex
