// The host's settings and their limits, shared by the host's screens and
// the host commands.
#include "net/hostsettings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/cmdline.h"
#include "base/options.h"
#include "base/services.h"
#include "car/carcatalogue.h"
#include "net/flow.h"
#include "net/hostcommand.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "race/services.h"
#include "race/session.h"

namespace {

// The figures of the connection types, kbits per second of upload.
const char* const kModemUpload[] = {"33.6", "128", "256"};
constexpr double kModemKbits[] = {33.6, 128.0, 256.0};
constexpr double kBytesPerKbit = 128.0;  // 1024 bits / 8
constexpr double kCustomKbitsMost = 65536.0;
constexpr double kCustomKbitsLeast = 16.0;

int Limit(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

int MostAdminSlots() {
    const int most = Options.maxConns - 2;
    return most < HOST_MAX_ADMIN_SLOTS ? (most < 0 ? 0 : most) : HOST_MAX_ADMIN_SLOTS;
}

void RewriteStatusFile() {
    if (Session.multiplayer) WriteStatusFile();
}

void QueueWord(uint8_t type, uint32_t word) {
    uint8_t packet[8] = {type, 0, 0, 0};
    plat::StoreLe32(packet + 4, word);
    QueueGamePacket(packet, 8);
}

}  // namespace

bool HostIsRunning() { return IsLiveMultiplayerHost(); }

bool HostIsDedicated() { return Options.dedicatedHost != 0 || DedicatedMode != 0; }

void ClampPacketRate() {
    const int most = Options.connToMaster != 0 ? PACKET_RATE_LISTED_MOST : PACKET_RATE_LOCAL_MOST;
    Options.packsPerSec = Limit(Options.packsPerSec, PACKET_RATE_LOWEST, most);
}

void ChangeConnectionType(int up) {
    Options.modemType = Limit(Options.modemType + (up ? 1 : -1), MODEM_56K, MODEM_CUSTOM);
}

void ChangeMaxGuests(int up) {
    if (up) {
        if (Options.maxConns < HOST_MAX_CONNECTIONS) ++Options.maxConns;
    } else if (Options.maxConns > 2) {
        --Options.maxConns;
        if (Options.adminSlots > Options.maxConns - 2) Options.adminSlots = Options.maxConns - 2;
    }
    if (HostIsRunning()) RewriteStatusFile();
}

void ChangeAdminSlots(int up) {
    if (up) {
        if (Options.adminSlots < MostAdminSlots()) ++Options.adminSlots;
    } else if (Options.adminSlots > 0) {
        --Options.adminSlots;
    }
}

void ChangeMaxCars(int up) {
    if (up) {
        if (Options.carsInRace < HOST_MAX_CARS) ++Options.carsInRace;
    } else if (Options.carsInRace > 1) {
        --Options.carsInRace;
    }
    if (HostIsRunning()) RefreshSessionCarSettings();
}

void ChangeGuestCars(int up) {
    Options.carsPerGuest = Limit(Options.carsPerGuest + (up ? 1 : -1), 0, HOST_MAX_CARS_PER_PC);
    if (HostIsRunning()) RefreshSessionCarSettings();
}

void ChangeHostCars(int up) {
    Options.carsPerHost = Limit(Options.carsPerHost + (up ? 1 : -1), 0, HOST_MAX_CARS_PER_PC);
}

void ChangePacketRate(int up) {
    Options.packsPerSec += up ? 1 : -1;
    ClampPacketRate();
    if (HostIsRunning()) {
        const uint8_t packet[4] = {MP_PACKET_RATE, uint8_t(Options.packsPerSec), 0, 0};
        QueueGamePacket(packet, 4);
    }
}

void SetMaxGuests(int guests) {
    Options.maxConns = Limit(guests >= HOST_MAX_CONNECTIONS ? HOST_MAX_CONNECTIONS : guests + 1, 2,
                             HOST_MAX_CONNECTIONS);
    if (Options.adminSlots >= Options.maxConns - 2) Options.adminSlots = Options.maxConns - 2;
    RewriteStatusFile();
}

void SetAdminSlots(int slots) { Options.adminSlots = Limit(slots, 0, MostAdminSlots()); }

void SetMaxCars(int cars) {
    Options.carsInRace = Limit(cars, 1, HOST_MAX_CARS);
    if (HostIsRunning()) RefreshSessionCarSettings();
}

void SetGuestCars(int cars) {
    Options.carsPerGuest = Limit(cars, 0, HOST_MAX_CARS_PER_PC);
    if (HostIsRunning()) RefreshSessionCarSettings();
}

void SetHostCarsOnHost(int cars) { Options.carsPerHost = Limit(cars, 0, HOST_MAX_CARS_PER_PC); }

void SetPacketRate(int rate) {
    Options.packsPerSec = rate;
    ClampPacketRate();
}

void ChangeHostFlags() {
    if (!HostIsRunning()) return;
    QueueWord(MP_SESSION_FLAGS, uint32_t(Options.mpFlags));
    RewriteStatusFile();
}

void ToggleHostCar() {
    if (!HostIsRunning()) return;
    uint32_t mask = uint32_t(Options.mpRules) & ALL_CARS_MASK;
    if (mask == 0) mask = 1;
    Options.mpRules = int32_t(mask);
    Session.carMask = mask;
    QueueWord(MP_CAR_MASK, mask);
    if (RaceSession* race = CurrentRace) {
        for (int i = 0; i < race->playerCount; ++i) {
            const PlayerSlot& s = race->players[i];
            const int car = FindCarByName(s.carInfo.carName);
            if (car >= 0 && !((mask >> car) & 1)) SendPlayerToSpecOrPits(s.desc.playerId, 0);
        }
    }
    RefreshSessionCarSettings();
    RewriteStatusFile();
}

void SetHostCars(uint32_t mask) {
    mask &= ALL_CARS_MASK;
    Options.mpRules = int32_t(mask ? mask : 1u);
    ToggleHostCar();
}

void RefreshSessionCarSettings() {
    Session.maxCars = Options.carsInRace;
    Session.carsPerConnection = Options.carsPerGuest;
}

const char* ModemUploadText(int type) { return type >= 0 && type < MODEM_CUSTOM ? kModemUpload[type] : ""; }

BandwidthEstimate EstimateBandwidth() {
    BandwidthEstimate e{};
    if (Options.modemType == MODEM_CUSTOM) {
        double kbits = std::atof(Options.uploadBandwidth);
        if (!(kbits >= 0.0)) kbits = 0.0;
        if (kbits > kCustomKbitsMost) kbits = kCustomKbitsMost;
        e.tooLowCustom = kbits < kCustomKbitsLeast;
        e.availableBytes = std::floor(kbits * kBytesPerKbit);
    } else {
        const int type = Limit(Options.modemType, MODEM_56K, MODEM_CABLE_256);
        e.availableBytes = std::floor(kModemKbits[type] * kBytesPerKbit + 0.5);
    }
    const int connections = Options.maxConns;
    e.perCarBytes = double(Options.packsPerSec) * BYTES_PER_CAR_PACKET;
    int h = HostIsDedicated() ? 0 : Options.carsPerHost;
    if (h > Options.carsInRace) h = Options.carsInRace;
    int c = Options.carsPerGuest * (connections - 1) + h;
    if (c > Options.carsInRace) c = Options.carsInRace;
    e.carsToUpload = double((connections - 1) * h + (c - h) * (connections - 2));
    e.requiredBytes = e.carsToUpload * e.perCarBytes;
    e.enough = !e.tooLowCustom && e.requiredBytes <= e.availableBytes;
    return e;
}
