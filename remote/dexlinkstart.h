#pragma once
// The port text the remote-control link's server was started on ("" when
// it was not started).
const char* DexlinkStartedPort();
