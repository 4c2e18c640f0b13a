// Stand-in, replaced by the car selection screen of the front end
// (screens/): until it exists its grid is never shown, so the menu
// background is always drawn.
#include "shell/services.h"

bool CarSelectionGridShown() { return false; }
