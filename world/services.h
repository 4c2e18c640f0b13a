#pragma once
// What the track world uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the device services for
// music and interface sounds), so that world never includes a higher header.

// Stops the music buffer when it plays; result whether it was playing.
// Used around environment changes and track loading.
bool PauseMusicBuffer();
// Plays it looping again ("Play:S" on failure).
bool ResumeMusicBuffer();
// Plays interface sound index (3 invalid key, 4 error); silent while sound
// is off or no device exists.
bool PlayUISound(int index);
