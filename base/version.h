#pragma once
// The program's version text: written into the options file, the first line
// of the debug log and the status files. Its form is "0.", a digit, a
// capital letter and an optional number, so that versions can be ordered.
inline constexpr char ProgramVersionText[] = "0.7A";
