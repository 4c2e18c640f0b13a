// Stand-in, replaced by the lesson selection and the lesson editors
// (editors/, training lessons): until they are built the entry screen's
// "Training" and its editors say so and open nothing, and no lesson hides
// the on-screen display.
#include "base/colour.h"
#include "base/services.h"
#include "race/services.h"
#include "shell/services.h"

namespace {
ScreenProcess* NotYet() {
    Msg("Training lessons are not available in this version", InterfacePalette[PAL_ERROR]);
    return nullptr;
}
}  // namespace

ScreenProcess* CreateLessonSelectScreen(ScreenProcess*) { return NotYet(); }
ScreenProcess* CreateLessonEditor(ScreenProcess*) { return NotYet(); }
ScreenProcess* CreateLessonListEditor(ScreenProcess*) { return NotYet(); }

bool LessonHidesHud() { return false; }
