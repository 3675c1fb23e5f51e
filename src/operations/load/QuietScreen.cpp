/*
 * Passes the cancel question to the caller's function, or answers no without one.
 */
#include "operations/load/QuietScreen.h"

namespace korvex {

QuietScreen::QuietScreen(std::function<bool()> cancelled) : cancelled_(std::move(cancelled)) {}

bool QuietScreen::Cancelled() const {
    return cancelled_ && cancelled_();
}

} // namespace korvex
