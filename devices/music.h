#pragma once
// Music: Ogg Vorbis files decoded into a looping music buffer that the main
// loop refills each frame, and the music radio that plays the tracks of a
// channel one after another.
#include <cstdint>

// ---- Ogg Vorbis decoding -------------------------------------------------------

constexpr int OGG_PENDING_FRAMES = 1024;

struct OggStream {
    void* file;    // the decoder's state; null while closed
    int rate;      // of the first link: every link is given at this rate
    int channels;  // 1 or 2, of the first link likewise
    bool ended;    // the last read reached the end
    // A chained file's later links may have another rate or channel count:
    // their frames are converted to the first link's, by linear
    // interpolation between two decoded frames.
    int linkRate;       // rate of the link being decoded
    uint32_t step;      // link rate / rate, 16.16
    uint32_t fraction;  // between prev and next, 16.16
    int16_t prev[2], next[2];
    bool havePrev, haveNext;
    int16_t pending[OGG_PENDING_FRAMES * 2];  // decoded frames not yet taken
    int pendingChannels, pendingCount, pendingPos;
};

// Opens an Ogg Vorbis file; false when it cannot be opened or is not one,
// with the reason in *why when given: "Could not open file :" for a file
// that is not there or cannot be read, "Music format not supported :" for
// anything else (not Ogg Vorbis, such as Opus, or more than two channels).
bool OpenOggFile(OggStream* s, const char* name, const char** why = nullptr);
// Decodes up to frames sample frames of interleaved 16-bit samples at the
// stream's rate and channel count; result the frames decoded (0 at the end
// or on a decoding error).
int ReadOggSamples(OggStream* s, int16_t* out, int frames);
bool RewindOggFile(OggStream* s);
void CloseOggFile(OggStream* s);

// ---- The music buffer ----------------------------------------------------------

constexpr int MUSIC_BUFFER_MS = 2000;

// The music folder ("Music Dir "), default "data\\ogg"; music files are
// "<folder>\\<name>.ogg".
void SetMusicDir(const char* folder);
const char* MusicDir();

// Plays a music file from the music folder, looping at its end when loop is
// set (else the music stops there and the radio goes on). Reports a file that
// cannot be opened. Result true when it plays.
bool PlayMusicFile(const char* name, bool loop = true);
// Closes the music file and, with rewind, stops and rewinds the buffer.
void StopMusic(int rewind);
// Called once per frame while music plays: decodes into the part of the
// buffer that has been played since the last call.
void RefillMusicStream();
// Stops the music buffer when it plays; result whether it was playing.
bool PauseMusicBuffer();
// Plays it looping again ("Play:S" on failure).
bool ResumeMusicBuffer();
bool MusicPlaying();  // a music file is open and its buffer plays
// Applies the music gain to the buffer; used by SetMusicVolume.
void ApplyMusicGain();
// Releases the music buffer (sound shut-down).
void ReleaseMusicBuffer();

// ---- The music radio -------------------------------------------------------

constexpr int RADIO_MAX_CHANNELS = 16;
constexpr int RADIO_MAX_TRACKS = 64;
constexpr int RADIO_NAME_BYTES = 32;

struct RadioChannel {
    char name[RADIO_NAME_BYTES];
    int32_t trackCount;
    char tracks[RADIO_MAX_TRACKS][RADIO_NAME_BYTES];  // music file names without ".ogg"
};

struct RadioState {
    int32_t channelCount;
    RadioChannel channels[RADIO_MAX_CHANNELS];
    int32_t wantedChannel;  // "Music Channel ": the race channel
    int32_t channel;        // the channel that plays, -1 none
    int32_t gameState;      // 0 menus (channel 0), 1 race (the wanted channel)
    int32_t track;          // the track that plays, -1 none
    char trackName[RADIO_NAME_BYTES];
    bool userFile;  // a user-chosen file plays
    bool stalled;   // no track of the channel would play: quiet until it changes
};
extern RadioState Radio;

constexpr const char* RADIO_LIST_FILE = "data\\misc\\radio.rdl";

// Reads the radio list (RADIO_LIST_FILE); a missing or bad file leaves one
// empty channel 0. Result true when the file was read.
bool LoadRadioList(const char* name = RADIO_LIST_FILE);
bool SaveRadioList(const char* name = RADIO_LIST_FILE);
// Stores the race channel; the radio switches on its next step.
void SetMusicChannel(int channel);
void SetRadioGameState(int state);
// A user-chosen file (the Audio tab's "Select"): plays once, then the radio goes on.
bool PlayUserMusicFile(const char* name);
// One radio step: switches channel when asked and starts the channel's next
// track when nothing plays.
void UpdateRadio(int flags);
