#pragma once
// The helpers of typed values for value buttons: the step a display format
// implies, the format that shows a typed value, and the snap to that step.

// Kinds of value buttons whose typed value is converted.
constexpr int VALUE_KIND_THOUSANDS = 29;  // typed in thousandths (x 1000)
constexpr int VALUE_KIND_DEGREES = 30;    // typed in degrees, kept in radians

// The step of a value shown with format: the digit d after "%." gives
// base x 0.1^d (base 1, 1000 for kind 29, pi / 180 for kind 30); a format
// without "%." has no step (0).
float StepFromFormat(const char* format, int kind);
// "%.1f", "%.2f" or "%.3f" for a ".1", ".2" or ".3" in format, else "%.0f".
const char* DecimalsFormat(const char* format);
// With a step, value is rounded to a whole number of steps; then it is
// kept within min..max. A value that is not a number gives min.
float ClampToStep(float min, float value, float max, float step);
