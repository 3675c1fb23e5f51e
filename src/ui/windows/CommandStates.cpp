#include "ui/windows/CommandStates.h"

namespace korvex {

CommandStates CommandStates::Derive(const Inputs& in) {
    // While an operation runs its event passes let clicks through; the
    // commands stay off until it returns, Cancel keeps working.
    const bool idle = !in.busy;
    const bool listed = in.lastLoad == Load::Listed;
    CommandStates out;
    out.go = idle;
    out.path = idle;
    // From the start of a load until one fails, whatever row is current:
    // the popup that shows it opens only over a selected row.
    out.extract = idle && listed;
    // One block that converts, of a load that listed it.
    out.extractConverted = idle && listed && in.convertAllowed && in.selectedRows == 1;
    // Off after a failed load, until the popup looks at a text row again.
    out.view = idle && in.viewAllowed;
    out.extractAll = idle && listed && in.rows > 0;
    out.extractSelected = idle && listed && in.selectedRows > 0;
    // Every listed block, whatever its kind, also after a failed load.
    out.viewHex = idle && in.hasCurrentRow;
    // The same: what a block holds is decided by its bytes, not its row.
    out.preview = idle && in.hasCurrentRow;
    out.find = idle && in.rows > 0;
    out.open = idle;
    // The blocks of a load that listed them (cancelled part way or not).
    out.findInBlocks = idle && listed && in.rows > 0;
    return out;
}

} // namespace korvex
