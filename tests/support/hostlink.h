#pragma once
// A guest's link to its host without a socket: what the guest sends its
// host (control frames) is kept in the link's send buffer for a test to
// read. (net/connections.h stays out of the tests that draw screens: its
// handler types clash with the screens'.)
#include <cstdint>
#include <vector>

namespace testutil {

void OpenHostLink();
std::vector<uint8_t> HostLinkBytes();
void CloseHostLink();

}  // namespace testutil
