// The Audio tab: the sound output devices, the volumes, the music choices,
// the radio's channels and the state of the sound system.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "devices/music.h"
#include "devices/sound.h"
#include "platform/audio_out.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

namespace {

constexpr int kRebuildFrames = 8;

struct AudioOptions {
    ScreenProcess head;
    int rebuildCountdown;
    char soundText[48];
    char musicText[48];
    char bufferText[48];
    int deviceCount;
    int devicesFilled;
    plat::AudioDeviceInfo* devices;
};

void FreeDevices(AudioOptions* t) {
    delete[] t->devices;
    t->devices = nullptr;
    t->deviceCount = 0;
    t->devicesFilled = 0;
}

void EnumerateError(int pass) {
    char line[64];
    std::snprintf(line, sizeof line, Tx(TX_3o_noenumau), pass);
    Msg(line, InterfacePalette[PAL_ERROR]);
}

// Two passes as the system lists devices: the first counts, the second
// fills as many entries as were counted; entries it leaves stand for the
// primary device.
void EnumerateDevices(AudioOptions* t) {
    FreeDevices(t);
    plat::AudioOutput* out = plat::GetAudioOutput();
    const int count = out->ListDevices(nullptr, 0);
    if (count < 0) {
        EnumerateError(1);
        return;
    }
    if (count == 0) return;
    t->devices = new (std::nothrow) plat::AudioDeviceInfo[count]();
    if (!t->devices) return;
    t->deviceCount = count;
    const int filled = out->ListDevices(t->devices, count);
    if (filled < 0) {
        EnumerateError(2);
        return;
    }
    t->devicesFilled = filled < count ? filled : count;
}

bool IsChosen(const plat::AudioDeviceInfo& d) {
    return std::memcmp(d.id, &Options.speakerGuid, sizeof d.id) == 0;
}

void OnDevice(ScreenProcess* tab, int, intptr_t index) {
    AudioOptions* t = reinterpret_cast<AudioOptions*>(tab);
    if (index < 0 || index >= t->deviceCount || IsChosen(t->devices[index])) return;
    std::memcpy(&Options.speakerGuid, t->devices[index].id, sizeof Options.speakerGuid);
    std::memcpy(SpeakerGuid, t->devices[index].id, sizeof SpeakerGuid);
    if (SoundState.soundOn) RestartSound();
}

void ApplySoundVolumes(ScreenProcess*, int, intptr_t) {
    SetMusicVolume(Options.music);
    SetCarSoundVolume(Options.carV);
}

void ApplyInterfaceVolume(ScreenProcess* tab, int, intptr_t) {
    SetInterfaceVolume(Options.beeps);
    reinterpret_cast<AudioOptions*>(tab)->rebuildCountdown = kRebuildFrames;
}

void OnRestartSound(ScreenProcess*, int, intptr_t) {
    if (SoundState.soundOn) RestartSound();
}

void MusicChosen(ScreenProcess*, const char* text, int) {
    if (text && text[0]) PlayUserMusicFile(text);
}

void OnMusicButton(ScreenProcess* tab, int, intptr_t value) {
    switch (value) {
        case 1: StopMusic(1); break;
        case 2:
            AskText(tab, MusicChosen, Tx(TX_3a_msc_sele), 40, 0, nullptr, 0, TEXT_DIALOG_LOAD, MusicFilePattern);
            break;
        case 3: {
            ScreenProcess* editor = CreateRadioChannelEditor(tab);
            if (editor) AddSub(tab, editor);
            break;
        }
        default: break;
    }
}

void OnMusicChannel(ScreenProcess*, int, intptr_t channel) {
    if (channel != Options.musicChannel) {
        Options.musicChannel = static_cast<int32_t>(channel);
        SetMusicChannel(static_cast<int>(channel));
    }
}

ScreenProcess* Frame(ScreenProcess* process) {
    AudioOptions* t = reinterpret_cast<AudioOptions*>(process);
    if (!process->alive) {
        FreeDevices(t);
        delete t;
        return nullptr;
    }
    if (!OptionsTabBegin(process, Tx(TX_3a_tit_audi))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    const RowLayoutRecord& L = CurrentRowLayout;
    // 1. The interface sounds are made again once the volume has rested.
    if (t->rebuildCountdown > 0 && --t->rebuildCountdown == 0) {
        FreeInterfaceSounds();
        CreateInterfaceSounds();
    }
    // 2. The devices.
    for (int i = 0; i < t->deviceCount; ++i) {
        const float y = TabRowY(static_cast<float>(i));
        const plat::AudioDeviceInfo& d = t->devices[i];
        AddValueButton(process, 0.2f, y, 0.8f, y + TAB_ROW, i, d.description, 0, 0, BUTTON_KIND_ROW,
                       IsChosen(d) ? &C.textSelected : &C.textUnselected, OnDevice);
    }
    // 3. Sliders and toggles.
    SliderRow(process, Tx(TX_3a_carsndvl), TabRowY(0), &Options.carV, 0.0f, 20.0f, ApplySoundVolumes);
    SliderRow(process, Tx(TX_3a_skidvboo), TabRowY(1), &Options.skidB, 0.0f, 1.0f, nullptr);
    SliderRow(process, Tx(TX_3g_windvboo), TabRowY(2), &Options.windB, 0.0f, 1.0f, nullptr);
    SliderRow(process, Tx(TX_3g_echovboo), TabRowY(3), &Options.echoB, 0.0f, 1.0f, nullptr);
    SliderRow(process, Tx(TX_3a_mscvolum), TabRowY(4), &Options.music, 0.0f, 20.0f, ApplySoundVolumes);
    SliderRow(process, Tx(TX_3g_msgvolum), TabRowY(5), &Options.beeps, 0.0f, 20.0f, ApplyInterfaceVolume);
    uint32_t* audio = FlagWord(&Options.audioOptions);
    ToggleRow(process, Tx(TX_3a_mscsetup), TabRowY(7), audio, 1, OffOnCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3a_mscracin), TabRowY(8), audio, 2, OffOnCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3a_mscrplay), TabRowY(9), audio, 4, OffOnCaptions.table(), nullptr);
    ToggleRow(process, Tx(TX_3h_sndinact), TabRowY(11), audio, 8, OffOnCaptions.table(), OnRestartSound);
    // 4. The music that plays.
    float y = TabRowY(13);
    const char* playing = Radio.userFile ? Tx(TX_3a_selecbrk)
                          : Radio.track >= 0 && Radio.trackName[0] ? Radio.trackName
                                                                   : Tx(TX_3a_noplybrk);
    AddValueButton(nullptr, L.labelLeft, y, L.labelRight, y + TAB_ROW, 0, playing, 0, 0, BUTTON_KIND_ROW_LABEL,
                   &C.titleGrey, nullptr);
    AddButton(process, L.valueLeft, y, L.valueRight - 0.25f, y + TAB_ROW, 1, Tx(TX_3a_msc_skip), 0, 0,
              BUTTON_KIND_ROW, &C.textUnselected, OnMusicButton);
    AddButton(process, L.valueRight - 0.25f, y, L.valueRight, y + TAB_ROW, 2, Tx(TX_3a_msc_sele), 0, 0,
              BUTTON_KIND_ROW, &C.textUnselected, OnMusicButton);
    // 5. The radio's race channels (channel 0 is the setup screens').
    y = TabRowY(15);
    AddButton(nullptr, L.labelLeft, y, L.labelRight, y + TAB_ROW, 0, Tx(TX_3a_ingmmusc), 0, 0,
              BUTTON_KIND_ROW_LABEL, &C.textUnselected, nullptr);
    for (int c = 1; c < Radio.channelCount && c < RADIO_MAX_CHANNELS; ++c) {
        const float cy = y + TAB_ROW * static_cast<float>(c);
        AddValueButton(process, L.valueLeft, cy, L.valueRight, cy + TAB_ROW, c, Radio.channels[c].name, 0, 0,
                       BUTTON_KIND_ROW, c == Options.musicChannel ? &C.textSelected : &C.textUnselected,
                       OnMusicChannel);
    }
    // 6. The state of the sound system.
    const char* on = Tx(TX_3o_state_on);
    const char* off = Tx(TX_3o_stateoff);
    std::snprintf(t->soundText, sizeof t->soundText, Tx(TX_3o_sndstate), SoundState.soundOn ? on : off);
    std::snprintf(t->musicText, sizeof t->musicText, Tx(TX_3o_mscbuffr), SoundState.musicBufferPresent ? on : off);
    std::snprintf(t->bufferText, sizeof t->bufferText, Tx(TX_3o_sndbuffr),
                  SoundState.streamBufferPresent ? on : off);
    const int firstStatusRow = (t->deviceCount > 6 ? t->deviceCount : 6) + 1;
    const char* status[3] = {t->soundText, t->musicText, t->bufferText};
    for (int i = 0; i < 3; ++i) {
        const float sy = TabRowY(static_cast<float>(firstStatusRow + i));
        AddValueButton(nullptr, 0.2f, sy, 0.8f, sy + TAB_ROW, 0, status[i], 0, 0, BUTTON_KIND_ROW_LABEL,
                       InterfaceModeColour(), nullptr);
    }
    // 7. The radio's channel editor.
    AddButton(process, 0.6f, 0.85f, 0.95f, 0.95f, 3, Tx(TX_3a_channels), 0, 0, BUTTON_KIND_LARGE, &C.bigText,
              OnMusicButton);
    return process;
}

}  // namespace

ScreenProcess* CreateAudioOptions(ScreenProcess* parent) {
    AudioOptions* t = new (std::nothrow) AudioOptions{};
    if (!t) return nullptr;
    InitOptionsTab(&t->head, parent, Frame);
    EnumerateDevices(t);
    return &t->head;
}
