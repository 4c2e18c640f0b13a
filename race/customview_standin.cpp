// Stand-in, replaced by the camera and view files module of the race
// session: one custom view record in memory.
#include "race/customview_standin.h"

#include <cstring>

#include "base/text.h"

CustomView PlayerCustomView = {};
bool ViewRefreshRequested = false;

void CustomView::BindCar(const char* code) {
    if (!code) code = "";
    if (std::strcmp(code, carCode) == 0) return;
    *this = CustomView{};
    SafeCopy(carCode, code, sizeof carCode);
}
