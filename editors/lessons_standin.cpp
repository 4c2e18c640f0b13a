// Stand-in, replaced by the lesson editor (editors/, training lessons):
// until it is built the entry screen's editors menu says so and opens
// nothing.
#include "base/colour.h"
#include "base/services.h"
#include "shell/services.h"

namespace {
ScreenProcess* NotYet() {
    Msg("The lesson editor is not available in this version", InterfacePalette[PAL_ERROR]);
    return nullptr;
}
}  // namespace

ScreenProcess* CreateLessonEditor(ScreenProcess*) { return NotYet(); }
