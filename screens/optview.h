#pragma once
// The View tab's values that other screens read.
#include <cstdint>

// The mirror whose angles the View tab adjusts: 0 centre, 1 left, 2 right,
// 3 none (whenever the tab is closed or the view is not in car or custom).
// The options screen hides its tab column while a mirror is adjusted.
constexpr int32_t MIRROR_ADJUST_NONE = 3;
extern int32_t MirrorAdjustSelection;

// The look function the View tab shows and changes: the custom view's own
// in the custom view (outside the layout editor), else "Look Function ".
int LookFunctionSetting();
