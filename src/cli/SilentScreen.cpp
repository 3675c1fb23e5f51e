/*
 * Reads the cancel state from Interrupt at each call, storing nothing.
 */
#include "SilentScreen.h"

#include "Interrupt.h"

namespace korvex::cli {

bool SilentScreen::Cancelled() const {
    return Interrupt::Requested();
}

} // namespace korvex::cli
