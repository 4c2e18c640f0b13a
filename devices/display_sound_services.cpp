// What the shell's display changes ask of the sound (declared in
// shell/services.h): whether the 100 Hz stream plays.
#include "devices/sound.h"
#include "shell/services.h"

bool SoundStreamPlaying() { return SoundStream.playing; }
