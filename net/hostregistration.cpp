// The registration thread. Its waits count 10 ms sleeps rather than read a
// clock, as the master connect's do, so that a test holding the program
// clock still cannot hold the thread for ever.
#include "net/hostregistration.h"

#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "net/master.h"
#include "net/masterlink.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/threads.h"

RegistrationState Registration;
std::atomic<uint32_t> LocalMasterId{0};

namespace {

constexpr uint32_t kPollEveryMs = 10;
constexpr uint32_t kVerdictWaitMs = 12001;  // no verdict by then: no reply
constexpr int kIdsSmall = 24;
constexpr int kIdsLarge = 48;

void SetResult(int32_t code) {
    if (Registration.result.load() == 0) Registration.result = code;
}

void End() { Registration.running = 0; }

// A registration that failed: the link goes, with the result already set.
void EndClosed(int32_t result) {
    if (result) SetResult(result);
    CloseMasterLink();
    End();
}

// "HVP" with the version header.
void SendVersionNotice() {
    uint8_t frame[8] = {'H', 'V', 'P', 0};
    std::memcpy(frame + 4, NetVersionHeader, 4);
    SendMasterFramed(frame, sizeof frame);
}

// The master ids of the connections, in table order ("HP2" up to 24, "HP3"
// up to 48); a dedicated host leaves out its own first entry.
void SendIdList() {
    const int first = DedicatedMode ? 1 : 0;
    int count = Session.connectionCount - first;
    if (count <= 0) return;
    if (count > kIdsLarge) count = kIdsLarge;
    uint8_t frame[4 + 4 * kIdsLarge] = {'H', 'P', uint8_t(count <= kIdsSmall ? '2' : '3'), 0};
    for (int i = 0; i < count; ++i) plat::StoreLe32(frame + 4 + 4 * i, Session.connections[first + i].masterId);
    SendMasterFramed(frame, count <= kIdsSmall ? 4 + 4 * kIdsSmall : 4 + 4 * kIdsLarge);
}

}  // namespace

void OnRegistrationReply(int, int n, const uint8_t* p) {
    if (n == 4 || n == 8) {
        if (n == 8 && DedicatedMode) {
            SetResult(REGISTRATION_UNEXPECTED);
            return;
        }
        LocalMasterId = n == 8 && p[0] == 0 ? plat::LoadLe32(p + 4) : 0;
        if (p[0] == 0)
            Registration.success = 1;
        else
            SetResult(p[0] == 1 ? REGISTRATION_NAME_IN_USE : REGISTRATION_UNEXPECTED);
        return;
    }
    if (n == 32) {
        SafeCopy(Registration.serverText, reinterpret_cast<const char*>(p), sizeof Registration.serverText);
        SetResult(REGISTRATION_SERVER_TEXT);
        return;
    }
    SetResult(REGISTRATION_BAD_SIZE);
}

void HostRegistrationThread(void*) {
    Registration.running = 1;
    if (!ConnectToMaster(MASTER_REGISTER_HOST, 1)) {
        End();
        return;
    }
    if (Registration.result.load()) return EndClosed(REGISTRATION_NONE);
    for (uint32_t waited = 0;;) {
        plat::SleepMs(kPollEveryMs);
        waited += kPollEveryMs;
        if (!PollMaster(OnRegistrationReply)) return EndClosed(REGISTRATION_LINK_LOST);
        if (Registration.result.load()) return EndClosed(REGISTRATION_NONE);
        if (Registration.success.load()) break;
        if (waited >= kVerdictWaitMs) return EndClosed(REGISTRATION_NO_REPLY);
    }
    SendVersionNotice();
    ResetMasterLinkUpkeep();
    SendHostDetails();
    if (!Registration.noList.load()) SendIdList();
    End();
}

bool StartHostRegistration() {
    if (Registration.running.load()) return false;
    Registration.success = 0;
    Registration.result = 0;
    Registration.serverText[0] = 0;
    Registration.running = 1;  // seen at once by the screen that waits on it
    plat::Thread thread;
    if (!plat::StartThread(&thread, HostRegistrationThread, nullptr)) {
        Registration.running = 0;
        return false;
    }
    plat::DetachThread(&thread);
    return true;
}

bool RegistrationThreadRunning() { return Registration.running.load() != 0; }

int HostRegistrationOutcome() {
    if (Registration.running.load()) return 0;
    if (Registration.success.load()) return 1;
    if (Registration.result.load()) return -2;
    return -1;
}

const char* RegistrationErrorText(int result) {
    switch (result) {
        case REGISTRATION_LINK_LOST: return Tx(TX_3a_masterro);
        case REGISTRATION_NAME_IN_USE: return Tx(TX_3a_gmnmused);
        case REGISTRATION_UNEXPECTED: return Tx(TX_3a_unexrepl);
        case REGISTRATION_SERVER_TEXT: return TranslateIfNumbered(Registration.serverText);
        case REGISTRATION_BAD_SIZE: return "Unexpected size packet";
        case REGISTRATION_NO_REPLY: return Tx(TX_3a_mnoreply);
        default: return nullptr;
    }
}

void ShowRegistrationError(ScreenProcess* screen) {
    const char* text = RegistrationErrorText(Registration.result.load());
    if (!text) return;
    if (screen)
        ShowMessage(screen, text);
    else
        Msg(text, InterfacePalette[PAL_ERROR]);
}
