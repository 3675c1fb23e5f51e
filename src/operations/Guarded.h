#pragma once

#include "operations/OperationOutcome.h"

#include <cerrno>
#include <exception>
#include <new>
#include <string>

namespace korvex {

inline constexpr const char* NotEnoughMemory =
    "There is not enough memory to finish the operation.";

// Runs work, which returns false with a description in error on failure, and
// turns anything it throws into such a failure as well: the one place where
// the operations catch every failure of their own work.
template <typename Work>
bool RunGuarded(Work&& work, std::string& error) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        error = NotEnoughMemory;
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "An unknown failure occurred.";
    }
    return false;
}

// The same for work that returns its outcome as a value: a throw becomes a
// failure of the kind Memory or Other.
template <typename Work>
OperationOutcome GuardOutcome(Work&& work) {
    std::string error;
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return OperationOutcome::Failed(OperationOutcome::Kind::Memory, NotEnoughMemory, ENOMEM);
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "An unknown failure occurred.";
    }
    return OperationOutcome::Failed(OperationOutcome::Kind::Other, error);
}

} // namespace korvex
