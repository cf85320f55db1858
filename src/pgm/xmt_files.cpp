// The temporary transmit files of CAD models. No part is written back to a
// transmit file yet, so there is never one to store or delete.
#include "pgm/kernel_session.h"

void EdsPsStoreXmtFiles() {}

void EdsPsCleanXmtFiles() {}

void EdsPsResetXmtFiles() {}
