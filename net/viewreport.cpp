// The local interface state, once per frame from the main loop: what the
// local user looks at, as a kind and two bytes. A change goes to the
// remote-control programs (as the state of connection 0) and, on a guest,
// to the host as a view report, which hands it to its own programs under
// the guest's UCID. With the layout editor open, a changed object selection
// goes to the host when it watches and to the watching program of this side.
#include <cstring>

#include "net/controlpackets.h"
#include "net/mprace.h"
#include "net/packetcheck.h"
#include "net/services.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/services.h"

namespace {

constexpr uint8_t kViewReportBase = 16;  // a guest's view report: action kind + 16

struct ViewRecord {
    uint8_t kind, a, b;
    bool sent;
};
ViewRecord g_view{};

constexpr int kSelectionBytes = 4 + 8 * 30;
uint8_t g_lastSelection[kSelectionBytes];
int g_lastSelectionLength = 4;

uint8_t PlayerIdOf(const Car* car) {
    if (!car || !CurrentRace) return 0;
    const PlayerSlot* s = CurrentRace->PlayerByCar(car, nullptr);
    return s ? s->desc.playerId : 0;
}

ViewRecord CurrentViewRecord() {
    const GameView* v = CurrentGameView;
    if (!v) return ViewRecord{VIEW_KIND_SCREENS, 0, 0, false};
    if (v->layoutEditorOpen) {
        // The editor's bytes stay as last reported while it leaves them.
        ViewRecord r{VIEW_KIND_LAYOUT_EDITOR, 0, 0, false};
        if (g_view.sent && g_view.kind == VIEW_KIND_LAYOUT_EDITOR) {
            r.a = g_view.a;
            r.b = g_view.b;
        }
        LayoutEditorStatus(&r.a, &r.b);
        return r;
    }
    if (GameView::IsCameraSetExternally()) return ViewRecord{VIEW_KIND_CAMERA_CAR, PlayerIdOf(v->viewedCar), 0, false};
    return ViewRecord{VIEW_KIND_FOLLOWED_CAR, PlayerIdOf(v->viewedCar), uint8_t(ViewMode), false};
}

// The selection goes to whoever watches it, the host (asked by a program of
// the host) and a program of this side, when its records differ from the
// last sent.
void ReportSelection() {
    uint8_t a = 0, b = 0;
    const bool host = HostWatchesSelection(&a, &b);
    const bool local = DexlinkWatchesSelection();
    if (!host && !local) return;
    uint8_t packet[kSelectionBytes];
    const int length = BuildSelectionPacket(packet);
    if (length == g_lastSelectionLength && std::memcmp(packet + 4, g_lastSelection + 4, size_t(length - 4)) == 0)
        return;
    std::memcpy(g_lastSelection, packet, size_t(length));
    g_lastSelectionLength = length;
    if (local) DexlinkSelectionChanged(packet + 4, packet[1]);
    if (host) SendSelectionPacket(packet, a, b);
}

}  // namespace

void ReportViewState() {
    const ViewRecord now = CurrentViewRecord();
    if (!g_view.sent || now.kind != g_view.kind || now.a != g_view.a || now.b != g_view.b) {
        g_view = now;
        g_view.sent = true;
        if (DexlinkIsOpen()) DexlinkViewState(0, now.kind, now.a, now.b);
        if (IsLiveMultiplayerGuest()) {
            const uint8_t report[4] = {MP_VOTE, uint8_t(kViewReportBase + now.kind), now.a, now.b};
            SendControlToHost(report, 4);
        }
    }
    if (now.kind == VIEW_KIND_LAYOUT_EDITOR) ReportSelection();
}

void ForgetViewState() {
    g_view = ViewRecord{};
    g_lastSelectionLength = 4;
}
