#include "support/realbackends.h"

#include <cstdlib>

#include "base/cmdline.h"
#include "base/services.h"
#include "shell/backends.h"

namespace testutil {

RealBackEnds::RealBackEnds(int screenWidth, int screenHeight) : display_(screenWidth, screenHeight) {
    if (!display_.up()) {
        why_ = "no X display: " + display_.why();
        return;
    }
    unsetenv("VKR_HEADLESS");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GraphicsEnabled = 1;
    StartMode = START_NORMAL;
    ChooseBackEnds();
    up_ = RealBackEndsInUse();
    if (!up_) why_ = BackEndChoiceText();
}

RealBackEnds::~RealBackEnds() {
    if (up_) ReleaseBackEnds();
}

}  // namespace testutil
