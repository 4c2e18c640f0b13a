#pragma once
// The host's settings (options-file keys "Max Conns ", "Admin Slots ",
// "Cars In Race ", "Cars Per Guest ", "Cars Per Host ", "Packs Per Sec ",
// "MP Rules ", "MP Flags ", "Modem Type ", "Upload Bandwidth ", ...) and
// the rules that keep them within their limits. The start-new-host form,
// the host options screen of a running host and the host commands all
// change them through these functions; on a running host a change also
// reaches the guests (through the packet flow) at once.
#include <cstdint>

// The session limits a host starts with.
constexpr int HOST_MAX_CONNECTIONS = 48;
constexpr int HOST_MAX_CARS = 40;
constexpr int HOST_MAX_ADMIN_SLOTS = 8;
constexpr int HOST_MAX_CARS_PER_PC = 3;
constexpr int PACKET_RATE_LOWEST = 3;
constexpr int PACKET_RATE_LISTED_MOST = 6;  // a host listed on the master server
constexpr int PACKET_RATE_LOCAL_MOST = 12;
// Bytes of one car's position packets at one packet a second.
constexpr int BYTES_PER_CAR_PACKET = 96;
// The rule flags of "MP Flags ".
constexpr uint32_t HOST_FLAG_VOTE = 1, HOST_FLAG_SELECT = 2, HOST_FLAG_MIDRACE = 32, HOST_FLAG_MUSTPIT = 64,
                   HOST_FLAG_CANRESET = 128, HOST_FLAG_FCV = 256, HOST_FLAG_CRUISE = 512;
// Internet connection types ("Modem Type ").
constexpr int MODEM_56K = 0, MODEM_CABLE_128 = 1, MODEM_CABLE_256 = 2, MODEM_CUSTOM = 3;

// Whether the host runs now (a live multiplayer host): its changes go to
// the session as well.
bool HostIsRunning();
// A dedicated host: by the form's option or by the program's mode.
bool HostIsDedicated();

// Packets per second within 3..6 (listed host) or 3..12 (local host).
void ClampPacketRate();
// The row handlers: direction 1 up, 0 down.
void ChangeConnectionType(int up);
void ChangeMaxGuests(int up);
void ChangeAdminSlots(int up);
void ChangeMaxCars(int up);
void ChangeGuestCars(int up);
void ChangeHostCars(int up);
void ChangePacketRate(int up);
// The values set at once (the host commands): limited as the rows limit
// them. Connections: n + 1 guests within 2..48, admin slots cut to fit.
void SetMaxGuests(int guests);
void SetAdminSlots(int slots);
void SetMaxCars(int cars);
void SetGuestCars(int cars);
void SetHostCarsOnHost(int cars);
void SetPacketRate(int rate);

// The rule flags changed: a running host sends them and rewrites its
// status file.
void ChangeHostFlags();
// The allowed cars changed: none left allows car 0 again; a running host
// sends the mask, moves the players whose car is no longer allowed to the
// spectators and refreshes its car settings and status file.
void ToggleHostCar();
// The allowed cars := mask (car 0 alone when 0), then ToggleHostCar.
void SetHostCars(uint32_t mask);

// The session's car settings from the host's (cars in race, cars per
// guest).
void RefreshSessionCarSettings();

// The upload the settings need against what the connection gives.
struct BandwidthEstimate {
    bool tooLowCustom;        // a custom upload below 16 kbits: no estimate
    double availableBytes;    // per second
    double perCarBytes;       // per second
    double carsToUpload;
    double requiredBytes;     // per second
    bool enough;
};
BandwidthEstimate EstimateBandwidth();
// The upload figure of a connection type ("33.6", "128", "256"; "" custom).
const char* ModemUploadText(int type);
