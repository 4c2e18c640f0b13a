#pragma once
// The help screen: the help text of a topic with the caller's label as its
// title, opened as a child of the screen that asked for it.
struct ScreenProcess;

// Makes the help screen for topic over parent (the caller makes it its
// child); none when there is no help to show.
ScreenProcess* CreateHelpScreen(ScreenProcess* parent, int topic, const char* title);
