#include "devices/music.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debuglog.h"
#include "base/language.h"
#include "base/services.h"
#include "devices/sound.h"
#include "platform/audio_out.h"
#include "platform/files.h"

RadioState Radio = [] {
    RadioState r{};
    r.channel = -1;
    r.track = -1;
    return r;
}();

// ---- Ogg Vorbis decoding -------------------------------------------------------

namespace {

size_t ReadCb(void* ptr, size_t size, size_t n, void* src) {
    return std::fread(ptr, size, n, static_cast<FILE*>(src));
}
int SeekCb(void* src, ogg_int64_t offset, int whence) {
    return std::fseek(static_cast<FILE*>(src), long(offset), whence);
}
int CloseCb(void* src) { return std::fclose(static_cast<FILE*>(src)); }
long TellCb(void* src) { return std::ftell(static_cast<FILE*>(src)); }

}  // namespace

namespace {

// The conversion state of a freshly opened or rewound stream.
void ResetConversion(OggStream* s) {
    s->linkRate = s->rate;
    s->step = 65536;
    s->fraction = 0;
    s->havePrev = s->haveNext = false;
    s->pendingChannels = s->channels;
    s->pendingCount = s->pendingPos = 0;
}

// An Ogg file whose first packet is another codec's header (Opus, FLAC,
// Speex and the like) or any other file: not one the music can play.
const char* OpenFailure(int result) { return result == OV_EREAD ? Tx(TX_3a_cnocolon) : Tx(TX_3a_musfmtns); }

// The next decoded frame in the stream's channel count; false at the end.
bool NextLinkFrame(OggStream* s, int16_t frame[2]) {
    OggVorbis_File* vf = static_cast<OggVorbis_File*>(s->file);
    int holes = 0;
    while (s->pendingPos >= s->pendingCount) {
        int section = 0;
        long got =
            ov_read(vf, reinterpret_cast<char*>(s->pending), int(sizeof s->pending), 0, 2, 1, &section);
        if (got == OV_HOLE && ++holes < 8) continue;  // a gap in the data: go on after it
        if (got <= 0) return false;
        vorbis_info* info = ov_info(vf, section);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate < 8000 || info->rate > 192000)
            return false;  // a link that cannot be played ends the music
        s->pendingChannels = info->channels;
        s->pendingCount = int(got / (2 * info->channels));
        s->pendingPos = 0;
        if (info->rate != s->linkRate) {
            s->linkRate = int(info->rate);
            s->step = uint32_t((int64_t(s->linkRate) << 16) / s->rate);
        }
    }
    const int16_t* p = s->pending + s->pendingPos * s->pendingChannels;
    s->pendingPos++;
    if (s->pendingChannels == s->channels) {
        frame[0] = p[0];
        frame[1] = s->channels == 2 ? p[1] : 0;
    } else if (s->channels == 1) {
        frame[0] = int16_t((int(p[0]) + int(p[1])) >> 1);  // a stereo link heard in mono
        frame[1] = 0;
    } else {
        frame[0] = frame[1] = p[0];  // a mono link on both channels
    }
    return true;
}

}  // namespace

bool OpenOggFile(OggStream* s, const char* name, const char** why) {
    std::memset(s, 0, sizeof *s);
    const char* reason = nullptr;
    if (!why) why = &reason;
    *why = Tx(TX_3a_cnocolon);
    FILE* f = plat::OpenFile(name, "rb");
    if (!f) return false;
    OggVorbis_File* vf = static_cast<OggVorbis_File*>(std::calloc(1, sizeof(OggVorbis_File)));
    if (!vf) {
        std::fclose(f);
        return false;
    }
    ov_callbacks cb = {ReadCb, SeekCb, CloseCb, TellCb};
    int result = ov_open_callbacks(f, vf, nullptr, 0, cb);
    if (result != 0) {
        std::fclose(f);  // the decoder leaves the file to us when opening fails
        std::free(vf);
        *why = OpenFailure(result);
        return false;
    }
    vorbis_info* info = ov_info(vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 8000 || info->rate > 192000) {
        ov_clear(vf);
        std::free(vf);
        *why = Tx(TX_3a_musfmtns);
        return false;
    }
    // Opening a chained file can leave the decoder past its first link
    // (whose pages were read to find the links): start from the top.
    if (ov_streams(vf) > 1 && ov_raw_seek(vf, 0) != 0) {
        ov_clear(vf);
        std::free(vf);
        *why = Tx(TX_3g_filecorr);
        return false;
    }
    s->file = vf;
    s->rate = int(info->rate);
    s->channels = info->channels;
    ResetConversion(s);
    *why = nullptr;
    return true;
}

int ReadOggSamples(OggStream* s, int16_t* out, int frames) {
    if (!s->file || frames <= 0) return 0;
    if (!s->havePrev && !s->ended) {
        s->havePrev = NextLinkFrame(s, s->prev);
        s->haveNext = s->havePrev && NextLinkFrame(s, s->next);
        s->fraction = 0;
    }
    int done = 0;
    while (done < frames) {
        if (!s->havePrev) {
            s->ended = true;
            break;
        }
        // At the stream's own rate the fraction stays 0: the frames pass unchanged.
        for (int c = 0; c < s->channels; ++c) {
            int a = s->prev[c], b = s->haveNext ? s->next[c] : a;
            out[done * s->channels + c] = int16_t(a + int((int64_t(b - a) * s->fraction) >> 16));
        }
        ++done;
        s->fraction += s->step;
        while (s->fraction >= 65536 && s->havePrev) {
            s->fraction -= 65536;
            if (s->haveNext) {
                std::memcpy(s->prev, s->next, sizeof s->prev);
                s->haveNext = NextLinkFrame(s, s->next);
            } else {
                s->havePrev = false;
            }
        }
    }
    return done;
}

bool RewindOggFile(OggStream* s) {
    if (!s->file) return false;
    s->ended = false;
    ResetConversion(s);
    return ov_raw_seek(static_cast<OggVorbis_File*>(s->file), 0) == 0;
}

void CloseOggFile(OggStream* s) {
    if (s->file) {
        OggVorbis_File* vf = static_cast<OggVorbis_File*>(s->file);
        ov_clear(vf);
        std::free(vf);
    }
    std::memset(s, 0, sizeof *s);
}

// ---- The music buffer ----------------------------------------------------------

namespace {

struct MusicPlayer {
    OggStream ogg;
    bool open;
    bool loop;
    int buffer;  // -1 none
    int bufferRate;
    int bufferChannels;
    int bufferFrames;
    int writeFrame;    // next frame to fill
    int silentFrames;  // frames of silence written since the file ended
};
MusicPlayer g_music = {{}, false, false, -1, 0, 0, 0, 0, 0};
char g_musicDir[80] = "data\\ogg";

plat::AudioOutput* Dev() { return plat::GetAudioOutput(); }

// Fills frames frames of the buffer from writeFrame on.
void FillMusic(int frames) {
    constexpr int kChunk = 2048;
    int16_t pcm[kChunk * 2];
    while (frames > 0) {
        int want = frames < kChunk ? frames : kChunk;
        int got = g_music.open ? ReadOggSamples(&g_music.ogg, pcm, want) : 0;
        if (got == 0 && g_music.open && g_music.ogg.ended && g_music.loop && RewindOggFile(&g_music.ogg))
            got = ReadOggSamples(&g_music.ogg, pcm, want);
        if (got == 0) {
            std::memset(pcm, 0, sizeof(int16_t) * size_t(want) * size_t(g_music.bufferChannels));
            got = want;
            g_music.silentFrames += want;
        }
        Dev()->Write(g_music.buffer, g_music.writeFrame, pcm, got);
        g_music.writeFrame = (g_music.writeFrame + got) % g_music.bufferFrames;
        frames -= got;
    }
}

void CloseMusicFile() {
    CloseOggFile(&g_music.ogg);
    g_music.open = false;
}

}  // namespace

void SetMusicDir(const char* folder) {
    std::snprintf(g_musicDir, sizeof g_musicDir, "%s", folder ? folder : "");
}
const char* MusicDir() { return g_musicDir; }

void ApplyMusicGain() {
    if (g_music.buffer >= 0) Dev()->SetGain(g_music.buffer, MusicGain());
}

void ReleaseMusicBuffer() {
    CloseMusicFile();
    if (g_music.buffer >= 0) Dev()->ReleaseBuffer(g_music.buffer);
    g_music.buffer = -1;
    SoundState.musicBufferPresent = false;
}

namespace {
bool StartMusic(const char* name, bool loop);
}

// Music a screen asks for: the radio's track (if any) is over.
bool PlayMusicFile(const char* name, bool loop) {
    Radio.track = -1;
    Radio.trackName[0] = 0;
    Radio.userFile = false;
    return StartMusic(name, loop);
}

namespace {
bool StartMusic(const char* name, bool loop) {
    StopMusic(0);
    if (!SoundState.soundOn) return false;
    char path[plat::MAX_PATH_LEN];
    std::snprintf(path, sizeof path, "%s\\%s.ogg", g_musicDir, name);
    const char* why = nullptr;
    if (!OpenOggFile(&g_music.ogg, path, &why)) {
        ShowMessage2(nullptr, why, path);
        return false;
    }
    plat::AudioOutput* dev = Dev();
    int rate = g_music.ogg.rate, channels = g_music.ogg.channels;
    if (g_music.buffer >= 0 && (g_music.bufferRate != rate || g_music.bufferChannels != channels)) {
        dev->ReleaseBuffer(g_music.buffer);
        g_music.buffer = -1;
    }
    if (g_music.buffer < 0) {
        int frames = int(int64_t(rate) * MUSIC_BUFFER_MS / 1000);
        g_music.buffer = dev->CreateBuffer({rate, channels, frames});
        if (g_music.buffer < 0) {
            CloseOggFile(&g_music.ogg);
            SoundState.musicBufferPresent = false;
            return false;
        }
        g_music.bufferRate = rate;
        g_music.bufferChannels = channels;
        g_music.bufferFrames = frames;
    }
    SoundState.musicBufferPresent = true;
    g_music.open = true;
    g_music.loop = loop;
    g_music.silentFrames = 0;
    dev->Stop(g_music.buffer);
    dev->SetPlayFrame(g_music.buffer, 0);
    g_music.writeFrame = 0;
    FillMusic(g_music.bufferFrames);
    ApplyMusicGain();
    if (!dev->Play(g_music.buffer, true)) {
        ShowMessage(nullptr, "Play:S");
        CloseMusicFile();
        return false;
    }
    return true;
}
}  // namespace

void StopMusic(int rewind) {
    CloseMusicFile();
    if (rewind && g_music.buffer >= 0) {
        Dev()->Stop(g_music.buffer);
        Dev()->SetPlayFrame(g_music.buffer, 0);
        g_music.writeFrame = 0;
        FillMusic(g_music.bufferFrames);  // silence, so a resumed buffer says nothing old
    }
}

void RefillMusicStream() {
    if (!g_music.open || g_music.buffer < 0) return;
    int play = 0;
    if (!Dev()->GetPlayFrame(g_music.buffer, &play)) return;
    int played = (play - g_music.writeFrame + g_music.bufferFrames) % g_music.bufferFrames;
    if (played > 0) FillMusic(played);
    // Once the file has ended and everything it gave has been heard, the
    // music is over.
    if (g_music.silentFrames >= g_music.bufferFrames) {
        CloseMusicFile();
        Dev()->Stop(g_music.buffer);
    }
}

bool PauseMusicBuffer() {
    if (g_music.buffer < 0 || !Dev()->IsPlaying(g_music.buffer)) return false;
    Dev()->Stop(g_music.buffer);
    return true;
}

bool ResumeMusicBuffer() {
    if (g_music.buffer < 0) return false;
    if (!Dev()->Play(g_music.buffer, true)) {
        ShowMessage(nullptr, "Play:S");
        return false;
    }
    return true;
}

bool MusicPlaying() { return g_music.open && g_music.buffer >= 0 && Dev()->IsPlaying(g_music.buffer); }

// ---- The music radio -------------------------------------------------------

void SetMusicChannel(int channel) { Radio.wantedChannel = channel; }

void SetRadioGameState(int state) { Radio.gameState = state ? 1 : 0; }

bool PlayUserMusicFile(const char* name) {
    bool ok = PlayMusicFile(name, false);
    Radio.userFile = ok;
    if (ok) {
        Radio.track = -1;
        Radio.trackName[0] = 0;
    }
    return ok;
}

void UpdateRadio(int flags) {
    if (!SoundState.soundOn) return;
    int want = Radio.gameState == 0 ? 0 : Radio.wantedChannel;
    if (want < 0 || want >= Radio.channelCount) want = -1;
    if (want != Radio.channel && !Radio.userFile) {
        if (Radio.track >= 0 && g_music.open)
            StopMusic(1);  // the radio's own track; a screen's music plays on
        Radio.channel = want;
        Radio.track = -1;
        Radio.trackName[0] = 0;
        Radio.stalled = false;
    }
    if (g_music.open || Radio.stalled) return;
    Radio.userFile = false;
    if (Radio.channel < 0) return;
    const RadioChannel& ch = Radio.channels[Radio.channel];
    if (ch.trackCount <= 0) return;
    // The next track that opens; one pass over the channel at most.
    for (int tries = 0; tries < ch.trackCount; ++tries) {
        int next = (Radio.track + 1) % ch.trackCount;
        if (next < 0) next = 0;
        Radio.track = next;
        std::snprintf(Radio.trackName, sizeof Radio.trackName, "%s", ch.tracks[next]);
        if (StartMusic(ch.tracks[next], false)) return;
    }
    Radio.track = -1;
    Radio.trackName[0] = 0;
    Radio.stalled = true;
    Log("Radio : no track of the channel could be played");
}
