#pragma once
// Stand-in, replaced by the help screen module (shell/): the last help
// screen asked for.
struct ScreenProcess;

struct HelpRequestRecord {
    ScreenProcess* parent;
    int topic;
    const char* title;
};
extern HelpRequestRecord LastHelpRequest;
