#pragma once
// A private X server for the tests that need a display: Xvfb on a display
// number it picks itself (-displayfd), with Mesa's software renderer, its
// DISPLAY set for this process while it runs and the server ended by its
// process id afterwards. Without Xvfb installed the test is skipped.
#include <string>

#include <sys/types.h>

namespace testutil {

class XDisplay {
public:
    // Starts the server with one screen of width x height at 24 bits.
    XDisplay(int width = 1280, int height = 1024);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool up() const { return pid_ > 0; }
    const std::string& name() const { return name_; }  // ":N"
    const std::string& why() const { return why_; }    // why it is not up

private:
    pid_t pid_ = -1;
    std::string name_, why_, oldDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace testutil

// Starts a display for the test, or skips it when none can be had.
#define VKR_NEED_DISPLAY(d)                                 \
    testutil::XDisplay d;                                   \
    if (!d.up()) GTEST_SKIP() << "no X display: " << d.why()
