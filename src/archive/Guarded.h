#pragma once

#include <exception>
#include <new>
#include <string>

namespace korvex {

// Runs work, which returns false with a description in error on failure, and
// turns anything it throws into such a failure as well: the one place where
// the operations catch every failure of their own work.
template <typename Work>
bool RunGuarded(Work&& work, std::string& error) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to finish the operation.";
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "An unknown failure occurred.";
    }
    return false;
}

} // namespace korvex
