/*
 * Asks Interrupt anew on each call, keeping no flag here.
 */
#include "QuietScreen.h"

#include "Interrupt.h"

namespace korvex::cli {

bool QuietScreen::Cancelled() const {
    return Interrupt::Requested();
}

} // namespace korvex::cli
