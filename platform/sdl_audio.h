#pragma once
// The sound output over SDL2 audio: the buffers of the AudioOutput seam are
// mixed on SDL's audio thread into 16-bit stereo at 44100 Hz, each at its
// own rate and gain, a one-shot buffer stopping at its end and a looping one
// wrapping; a buffer's play cursor is the frame the mixer has reached, so
// the 100 Hz sound stream is written ahead of what is heard.
#include "platform/audio_out.h"

namespace plat {

constexpr int SDL_AUDIO_RATE = 44100;

// Opens nothing yet: Open starts SDL's audio with a device buffer of about
// latencyMs (at least 256 frames). Null (and why) when SDL's audio cannot
// start. The back-end is the caller's to install and free.
AudioOutput* CreateSdlAudioOutput(int latencyMs, char* why, int whyBytes);
void DestroySdlAudioOutput(AudioOutput* output);
// The audio driver in use ("pulseaudio", "alsa", "disk", ...), "" none.
const char* AudioDriverName();
// The device buffer in frames of an open output, 0 when closed.
int SdlAudioBufferFrames(AudioOutput* output);

}  // namespace plat
