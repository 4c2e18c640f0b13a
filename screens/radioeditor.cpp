// The music radio's channel editor, opened by the Audio tab: the race
// channels (channel 0 belongs to the setup screens) with their names and
// music tracks. Names are changed, channels and tracks added and deleted;
// the radio list is saved when the editor closes.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "devices/music.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

namespace {

struct RadioEditor {
    ScreenProcess head;
    int channel;  // the channel whose tracks are listed
    char counts[RADIO_MAX_CHANNELS][32];
};

RadioEditor* Ed(ScreenProcess* p) { return reinterpret_cast<RadioEditor*>(p); }

void OnChannel(ScreenProcess* p, int, intptr_t channel) { Ed(p)->channel = static_cast<int>(channel); }

void Renamed(ScreenProcess* p, const char* text, int channel) {
    if (!text || !text[0] || channel < 0 || channel >= Radio.channelCount) return;
    SafeCopy(Radio.channels[channel].name, text, RADIO_NAME_BYTES);
}

void OnRename(ScreenProcess* p, int, intptr_t channel) {
    if (Radio.channel == channel) {
        ShowMessage(p, Tx(TX_3a_norenstp));
        return;
    }
    AskText(p, Renamed, Tx(TX_3a_newnmchn), RADIO_NAME_BYTES, static_cast<int>(channel), Radio.channels[channel].name,
            0, TEXT_DIALOG_PLAIN, nullptr);
}

void OnNewChannel(ScreenProcess* p, int, intptr_t) {
    if (Radio.channelCount >= RADIO_MAX_CHANNELS) return;
    RadioChannel& c = Radio.channels[Radio.channelCount];
    c = RadioChannel{};
    std::snprintf(c.name, sizeof c.name, Tx(TX_3a_chanlnum), Radio.channelCount);
    Ed(p)->channel = Radio.channelCount++;
}

void DeleteChannel(ScreenProcess* p, int, int channel) {
    if (channel < 1 || channel >= Radio.channelCount) return;
    for (int i = channel; i + 1 < Radio.channelCount; ++i) Radio.channels[i] = Radio.channels[i + 1];
    --Radio.channelCount;
    if (Options.musicChannel >= Radio.channelCount) Options.musicChannel = Radio.channelCount - 1;
    Ed(p)->channel = channel - 1;
}

void OnDeleteChannel(ScreenProcess* p, int, intptr_t) {
    const int channel = Ed(p)->channel;
    if (channel < 1 || channel >= Radio.channelCount) return;
    if (Radio.channel == channel) {
        ShowMessage(p, Tx(TX_3a_nodelstp));
        return;
    }
    AskYesNo(p, DeleteChannel, Tx(TX_3a_delchnlq), Radio.channels[channel].name, channel, 0, 0);
}

void TrackChosen(ScreenProcess* p, const char* text, int) {
    const int channel = Ed(p)->channel;
    if (!text || !text[0] || channel < 0 || channel >= Radio.channelCount) return;
    RadioChannel& c = Radio.channels[channel];
    if (c.trackCount >= RADIO_MAX_TRACKS) return;
    SafeCopy(c.tracks[c.trackCount++], text, RADIO_NAME_BYTES);
}

void OnAddTrack(ScreenProcess* p, int, intptr_t) {
    AskText(p, TrackChosen, Tx(TX_3a_msctrcks), 40, 0, nullptr, 0, TEXT_DIALOG_LOAD, MusicFilePattern);
}

void OnRemoveTrack(ScreenProcess* p, int, intptr_t track) {
    const int channel = Ed(p)->channel;
    if (channel < 0 || channel >= Radio.channelCount) return;
    RadioChannel& c = Radio.channels[channel];
    if (track < 0 || track >= c.trackCount) return;
    for (int i = static_cast<int>(track); i + 1 < c.trackCount; ++i) std::memcpy(c.tracks[i], c.tracks[i + 1], RADIO_NAME_BYTES);
    --c.trackCount;
}

ScreenProcess* Frame(ScreenProcess* process) {
    RadioEditor* e = Ed(process);
    if (!process->alive) {
        if (SaveRadioList()) Msg(Tx(TX_3a_savedrad), InterfacePalette[PAL_INFO]);
        delete e;
        return nullptr;
    }
    RunSub(process);
    if (ProcessPrologue(process) || !process->alive) return process;
    TitleBar(Tx(TX_3a_channels), 6, 0);
    InterfaceColoursRecord& C = InterfaceColours;
    const RowLayoutRecord& L = CurrentRowLayout;
    if (e->channel >= Radio.channelCount) e->channel = Radio.channelCount - 1;
    for (int c = 1; c < Radio.channelCount; ++c) {
        const float y = TabRowY(static_cast<float>(c - 1));
        AddValueButton(process, L.labelLeft, y, L.labelRight, y + TAB_ROW, c, Radio.channels[c].name, 0, 0,
                       BUTTON_KIND_ROW, c == e->channel ? &C.textSelected : &C.textUnselected, OnChannel);
        std::snprintf(e->counts[c], sizeof e->counts[c], Tx(TX_3a_msctrnum), Radio.channels[c].trackCount);
        AddValueButton(process, L.valueLeft, y, L.valueRight, y + TAB_ROW, c, e->counts[c], 0, 0, BUTTON_KIND_ROW,
                       &C.textString, OnRename);
    }
    const float below = TabRowY(static_cast<float>(Radio.channelCount > 1 ? Radio.channelCount - 1 : 0) + 0.5f);
    if (Radio.channelCount < RADIO_MAX_CHANNELS)
        AddButton(process, L.labelLeft, below, L.labelRight, below + TAB_ROW, 0, Tx(TX_3a_new_butt), 0, 0,
                  BUTTON_KIND_ROW, &C.textUnselected, OnNewChannel);
    if (e->channel >= 1) {
        AddButton(process, L.valueLeft, below, L.valueRight, below + TAB_ROW, 0, Tx(TX_3a_del_butt), 0, 0,
                  BUTTON_KIND_ROW, &C.textUnselected, OnDeleteChannel);
        // The channel's tracks.
        const RadioChannel& ch = Radio.channels[e->channel];
        AddButton(nullptr, 0.2f, TabRowY(0), 0.95f, TabRowY(1), 0, Tx(TX_3a_msctrcks), 0, 0, BUTTON_KIND_ROW_LABEL,
                  &C.titleGrey, nullptr);
        for (int i = 0; i < ch.trackCount; ++i) {
            const float y = TabRowY(static_cast<float>(i + 1));
            AddValueButton(nullptr, 0.2f, y, 0.8f, y + TAB_ROW, 0, ch.tracks[i], 0, 0, BUTTON_KIND_ROW_LABEL,
                           &C.textUnselected, nullptr);
            AddButton(process, 0.8f, y, 0.95f, y + TAB_ROW, i, Tx(TX_3h_sml_clea), 0, 0, BUTTON_KIND_ROW,
                      &C.textUnselected, OnRemoveTrack);
        }
        if (ch.trackCount < RADIO_MAX_TRACKS) {
            const float y = TabRowY(static_cast<float>(ch.trackCount + 1));
            AddButton(process, 0.2f, y, 0.8f, y + TAB_ROW, 0, Tx(TX_3a_new_butt), 0, 0, BUTTON_KIND_ROW,
                      &C.textUnselected, OnAddTrack);
        }
    }
    BackButton(process, 0, [](ScreenProcess* p, int, intptr_t) { Terminate(p); });
    return process;
}

}  // namespace

ScreenProcess* CreateRadioChannelEditor(ScreenProcess* parent) {
    RadioEditor* e = new (std::nothrow) RadioEditor{};
    if (!e) return nullptr;
    InitOptionsTab(&e->head, parent, Frame);
    e->channel = Radio.channelCount > 1 ? 1 : 0;
    return &e->head;
}
