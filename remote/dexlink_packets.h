#pragma once
// The wire records of the Dexlink protocol. Every packet starts with the
// same four bytes: its size (a multiple of 4, 4..252), its type, the
// request id (a program sets it in a request that wants an answer and every
// answer carries it back; packets the server sends on its own carry 0) and
// a byte whose meaning the record gives. The same bytes travel one after
// another over TCP and one packet per datagram over UDP. Numbers are
// little-endian, texts zero-padded with a zero byte inside their field.
// The layouts are exact: each record is checked at its size below.
#include <cstddef>
#include <cstdint>

namespace dl {

// ---- Packet types ----------------------------------------------------------------
enum PacketType : uint8_t {
    DLP_NONE = 0,
    DLP_DLI = 1,
    DLP_VER = 2,
    DLP_TINY = 3,
    DLP_SMALL = 4,
    DLP_STATE = 5,
    DLP_SCH = 6,
    DLP_SFP = 7,
    DLP_SCC = 8,
    DLP_CPP = 9,
    DLP_DLM = 10,
    DLP_MESSAGE = 11,
    DLP_GUEST_TEXT = 12,
    DLP_MST = 13,
    DLP_MTC = 14,
    DLP_MOD = 15,
    DLP_VOTE = 16,
    DLP_RST = 17,
    DLP_NCN = 18,
    DLP_CONN_LEFT = 19,
    DLP_RENAME = 20,
    DLP_NPL = 21,
    DLP_PITTED = 22,
    DLP_PLAYER_LEFT = 23,
    DLP_LAP = 24,
    DLP_SPLIT = 25,
    DLP_PIT_STOP = 26,
    DLP_PIT_DONE = 27,
    DLP_PIT_LANE = 28,
    DLP_CAR_STATE = 29,
    DLP_PENALTY = 30,
    DLP_PENALTY_SERVED = 31,
    DLP_CAR_FLAGS = 32,
    DLP_PLAYER_FLAGS = 33,
    DLP_FINISH = 34,
    DLP_RES = 35,
    DLP_REO = 36,
    DLP_NLP = 37,
    DLP_MCI = 38,
    DLP_MSX = 39,
    DLP_MSL = 40,
    DLP_CAR_RESET = 41,
    DLP_BFN = 42,
    DLP_AXI = 43,
    DLP_TIME_ADDED = 44,
    DLP_BTN = 45,
    DLP_BTC = 46,
    DLP_BTT = 47,
    DLP_RIP = 48,
    DLP_SSH = 49,
    DLP_CONTACT = 50,
    DLP_OBJECT_HIT = 51,
    DLP_CAR_EVENT = 52,
    DLP_PLC = 53,
    DLP_AXM = 54,
    DLP_COMMAND_TEXT = 55,
    DLP_HCP = 56,
    DLP_NCI = 57,
    DLP_JRR = 58,
    DLP_ROUTE_EVENT = 59,
    DLP_OCO = 60,
    DLP_TTC = 61,
    DLP_SLC = 62,
    DLP_CAR_EVENT2 = 63,
    DLP_VIEW_STATE = 64,
};

// The protocol version this server speaks, and the oldest it serves.
constexpr uint8_t DEXLINK_VERSION = 8;
constexpr uint8_t DEXLINK_OLDEST_VERSION = 6;
constexpr int PACKET_MAX = 252;  // a size byte can say no more and stay a multiple of 4

// ---- DL_TINY and DL_SMALL subtypes ------------------------------------------------
enum TinyType : uint8_t {
    TINY_KEEPALIVE = 0,
    TINY_VER = 1,
    TINY_CLOSE = 2,
    TINY_PING = 3,
    TINY_PING_REPLY = 4,
    TINY_VOTE_CANCEL = 5,
    TINY_SCP = 6,
    TINY_SST = 7,
    TINY_GTH = 8,
    TINY_MP_LEFT = 9,
    TINY_DLM = 10,
    TINY_GAME_LEFT = 11,
    TINY_PLAYERS_CLEARED = 12,
    TINY_NCN = 13,
    TINY_NPL = 14,
    TINY_RES = 15,
    TINY_NLP = 16,
    TINY_MCI = 17,
    TINY_REO = 18,
    TINY_RST = 19,
    TINY_AXI = 20,
    TINY_LAYOUT_CLEARED = 21,
    TINY_RIP = 22,
    TINY_NCI = 23,
    TINY_ALC = 24,
    TINY_AXM = 25,
    TINY_SLC = 26,
    TINY_COUNT = 27,
};

enum SmallType : uint8_t {
    SMALL_NONE = 0,
    SMALL_MOTRACE = 1,
    SMALL_DIALCAST = 2,
    SMALL_VOTE_ACTION = 3,
    SMALL_TIME_STOP = 4,
    SMALL_TIME_STEP = 5,
    SMALL_RACE_TIME = 6,
    SMALL_INTERVAL = 7,
    SMALL_ALC = 8,
    SMALL_LCS = 9,
};

// ---- Flags -------------------------------------------------------------------------
// Connection options of the DLI.
enum ConnFlags : uint16_t {
    DLF_LOCAL = 0x0004,
    DLF_MSG_COLOURS = 0x0008,
    DLF_NLP = 0x0010,
    DLF_MCI = 0x0020,
    DLF_CONTACT = 0x0040,
    DLF_OBJECT_HIT = 0x0080,
    DLF_CAR_EVENT = 0x0100,
    DLF_AXM_LOAD = 0x0200,
    DLF_AXM_EDIT = 0x0400,
    DLF_REQ_JOIN = 0x0800,
};

// Program state bits of DL_STATE (also in DL_CPP and DL_SFP).
enum StateFlags : uint16_t {
    DLS_GAME = 0x0001,
    DLS_REPLAY = 0x0002,
    DLS_PAUSED = 0x0004,
    DLS_EDITOR_CAMERA = 0x0008,
    DLS_TEXT_ENTRY = 0x0010,
    DLS_EDITOR_FOLLOW = 0x0020,
    DLS_SCREEN_OPTION = 0x0040,
    DLS_INTERFACE_MODE = 0x0080,
    DLS_FRONT_SCREEN = 0x0100,
    DLS_MULTIPLAYER = 0x0200,
    DLS_MP_SPEEDUP = 0x0400,
    DLS_WINDOWED = 0x0800,
    DLS_SOUND_OFF = 0x1000,
    DLS_CAMERA_SET = 0x2000,
    DLS_BUTTONS_SHOWN = 0x4000,
    DLS_CHAT_ENTRY = 0x8000,
};

// Button styles (BStyle of DL_BTN).
enum ButtonStyle : uint8_t {
    DLB_COLOUR = 0x07,
    DLB_CLICK = 0x08,
    DLB_PLACE1 = 0x10,
    DLB_PLACE2 = 0x20,
    DLB_KIND16 = 0x40,
    DLB_KIND18 = 0x80,
};
// Inst of a button: always shown; the owner in the low four bits (slot
// index, plus 8 for a program beside this simulator).
constexpr uint8_t INST_ALWAYS_ON = 0x80;
constexpr uint8_t INST_LOCAL = 0x08;
constexpr uint8_t INST_OWNER = 0x0F;

enum ButtonFunction : uint8_t { BFN_DEL_BTN = 0, BFN_CLEAR = 1, BFN_USER_CLEAR = 2, BFN_REQUEST = 3 };
constexpr uint8_t BUTTON_CLICK_IDS = 240;  // ClickID 0..239

// ---- Records ---------------------------------------------------------------------
struct Head {
    uint8_t size, type, reqI, zero;
};

struct DLI {
    uint8_t size, type, reqI, zero;
    uint16_t udpPort;
    uint16_t flags;
    uint8_t version;
    uint8_t prefix;
    uint16_t interval;  // ms
    char admin[16];
    char name[16];
};

struct Version {
    uint8_t size, type, reqI, zero;
    char version[8];
    uint8_t spare[6];
    uint8_t dexlinkVersion;
    uint8_t zero2;
};

struct Tiny {
    uint8_t size, type, reqI, subT;
};

struct Small {
    uint8_t size, type, reqI, subT;
    uint32_t uVal;
};

struct State {
    uint8_t size, type, reqI, zero;
    float replaySpeed;
    uint16_t flags;
    uint8_t inGameCam, viewPlid, numP, numConns, numFinished, raceInProg, qualMins, raceLaps;
    uint8_t spare[2];
    char track[6];
    uint8_t weather, wind;
};

struct Key {
    uint8_t size, type, reqI, zero;
    uint8_t charB, flags, spare[2];
};

struct StateFlagRequest {
    uint8_t size, type, reqI, zero;
    uint16_t flag;
    uint8_t offOn, spare;
};

struct CameraChoice {
    uint8_t size, type, reqI, zero;
    uint8_t viewPlid, inGameCam, spare[2];
};

struct CameraPosition {
    uint8_t size, type, reqI, zero;
    int32_t pos[3];
    uint16_t h, p, r;
    uint8_t viewPlid, inGameCam;
    float fov;
    uint16_t time;
    uint16_t flags;
};

struct Multiplayer {
    uint8_t size, type, reqI, zero;
    uint8_t host, spare[3];
    char hName[32];
};

constexpr int MESSAGE_TEXT = 128;
struct Message {
    uint8_t size, type, reqI, zero;
    uint8_t ucid, plid, userType, textStart;
    char msg[MESSAGE_TEXT];
};

struct GuestText {
    uint8_t size, type, reqI, zero;
    uint8_t ucid, plid, spare[2];
    char text[64];
};

struct MessageToServer {
    uint8_t size, type, reqI, zero;
    char msg[64];
};

struct MessageToConnection {
    uint8_t size, type, reqI, sound;
    uint8_t ucid, plid, spare[2];
    char text[128];
};

struct ScreenMode {
    uint8_t size, type, reqI, zero;
    int32_t bits, rr, width, height;
};

struct Vote {
    uint8_t size, type, reqI, zero;
    uint8_t ucid, action, spare[2];
};

struct RaceStart {
    uint8_t size, type, reqI, zero;
    uint8_t raceLaps, qualMins, numP, timing;
    char track[6];
    uint8_t weather, wind;
    uint16_t flags;
    uint16_t numNodes;
    uint16_t finish, split1, split2, split3;
};

struct NewConnection {
    uint8_t size, type, reqI, ucid;
    char uName[24];
    char pName[24];
    uint8_t admin, total, flags, spare;
};

struct ConnectionLeft {
    uint8_t size, type, reqI, ucid;
    uint8_t reason, total, spare[2];
};

struct Rename {
    uint8_t size, type, reqI, ucid;
    char pName[24];
    char plate[8];
};

struct NewPlayer {
    uint8_t size, type, reqI, plid;
    uint8_t ucid, pType;
    uint16_t flags;
    char pName[24];
    char plate[8];
    char cName[4];
    char sName[16];
    uint8_t frontByte26[2];
    uint8_t rearByte26[2];
    uint8_t hMass, hTRes, model, setupByte36;
    uint8_t spare[4];
    uint8_t setupByte0, numP, spare2[2];
};

struct PlayerOnly {
    uint8_t size, type, reqI, plid;
};

struct Lap {
    uint8_t size, type, reqI, plid;
    uint32_t lTime;  // ms
    uint32_t eTime;  // ms
    uint16_t lapsDone;
    uint16_t flags;
    uint8_t spare, penalty, numStops, spare2;
};

struct Split {
    uint8_t size, type, reqI, plid;
    uint32_t sTime;
    uint32_t eTime;
    uint8_t split, penalty, numStops, spare;
};

struct PitStop {
    uint8_t size, type, reqI, plid;
    uint16_t lapsDone;
    uint16_t flags;
    uint8_t spare, penalty, numStops, spare2;
    uint32_t data1, data2;
    uint8_t spare3[4];
};

struct PitDone {
    uint8_t size, type, reqI, plid;
    uint32_t sTime;
    uint8_t spare[4];
};

struct PlayerByte {
    uint8_t size, type, reqI, plid;
    uint8_t value, spare[3];
};

struct Penalty {
    uint8_t size, type, reqI, plid;
    uint8_t oldPen, newPen, reason, spare;
};

struct PenaltyServed {
    uint8_t size, type, reqI, plid;
    uint8_t penalty, reason, spare[2];
};

struct CarFlags {
    uint8_t size, type, reqI, plid;
    uint8_t onOff, bits, extra, spare;
};

struct PlayerFlags {
    uint8_t size, type, reqI, plid;
    uint16_t flags;
    uint8_t spare[2];
};

struct Finish {
    uint8_t size, type, reqI, plid;
    uint32_t tTime, bTime;
    uint8_t spare, numStops, confirm, spare2;
    uint16_t lapsDone, flags;
};

struct Result {
    uint8_t size, type, reqI, plid;
    char uName[24];
    char pName[24];
    char plate[8];
    char cName[4];
    uint32_t tTime, bTime;
    uint8_t spare, numStops, confirm, spare2;
    uint16_t lapsDone, flags;
    uint8_t resultNum, numRes;
    uint16_t pSeconds;
};

constexpr int MAX_PLAYERS = 40;
struct RaceOrder {
    uint8_t size, type, reqI, numP;
    uint8_t plid[MAX_PLAYERS];
};

struct NodeLap {
    uint16_t node, lap;
    uint8_t plid, position;
};

struct NodeLaps {
    uint8_t size, type, reqI, numP;
    NodeLap info[MAX_PLAYERS];
};

// Info bits of a car in DL_MCI.
constexpr uint8_t CCI_LAG = 0x20;
constexpr uint8_t CCI_FIRST = 0x40;
constexpr uint8_t CCI_LAST = 0x80;
struct CompCar {
    uint16_t node, lap;
    uint8_t plid, position, info, spare;
    int32_t x, y, z;
    uint16_t speed, direction, heading;
    int16_t angVel;
};

constexpr int MCI_CARS = 8;
struct MultiCarInfo {
    uint8_t size, type, reqI, numC;
    CompCar info[MCI_CARS];
};

struct LongMessage {
    uint8_t size, type, reqI, zero;
    char msg[96];
};

struct LocalMessage {
    uint8_t size, type, reqI, sound;
    char msg[128];
};

struct ButtonFunctionPacket {
    uint8_t size, type, reqI, subT;
    uint8_t ucid, clickId, clickMax, inst;
};

struct LayoutInfo {
    uint8_t size, type, reqI, zero;
    uint8_t axStart, numCP;
    uint16_t numO;
    char lName[32];
};

constexpr int BUTTON_HEAD = 12;
constexpr int BUTTON_TEXT = 240;
struct Button {
    uint8_t size, type, reqI, ucid;
    uint8_t clickId, inst, bStyle, typeIn;
    uint8_t l, t, w, h;
    char text[BUTTON_TEXT];
};

struct ButtonClick {
    uint8_t size, type, reqI, ucid;
    uint8_t clickId, inst, cFlags, spare;
};

struct ButtonText {
    uint8_t size, type, reqI, ucid;
    uint8_t clickId, inst, typeIn, spare;
    char text[96];
};

// Replay request options: the replay opened loops (clear: the game view
// leaves at its end), its missing skins are asked for before it plays, and
// the seek runs fast (clear: every car simulated fully).
constexpr uint8_t RIPOPT_LOOP = 0x01, RIPOPT_SKINS = 0x02, RIPOPT_FAST_SEEK = 0x04;

struct Replay {
    uint8_t size, type, reqI, error;
    uint8_t mpr, paused, options, spare;
    uint32_t cTime, tTime;  // hundredths
    char rName[64];
};

struct Screenshot {
    uint8_t size, type, reqI, error;
    uint8_t spare[4];
    char name[32];
};

struct CarContact {
    uint8_t plid, info, spare, steer;
    uint8_t throttleBrake, clutchHandbrake, gearSpare, speed;
    uint8_t direction, heading;
    int8_t accelF, accelR;
    int16_t x, y;
};

struct Contact {
    uint8_t size, type, reqI, zero;
    uint16_t value;
    uint16_t time;
    CarContact a, b;
};

struct CarContactInfo {
    uint8_t direction, heading, speed, zbyte;
    int16_t x, y;
};

struct ObjectHit {
    uint8_t size, type, reqI, plid;
    uint16_t value;
    uint16_t time;
    CarContactInfo c;
    int16_t x, y;
    uint8_t spare[2];
    uint8_t index, ohFlags;
};

struct CarEvent {
    uint8_t size, type, reqI, plid;
    uint8_t event, spare;
    uint16_t time;
    CarContactInfo c;
};

struct CarEvent2 {
    uint8_t size, type, reqI, plid;
    uint8_t spare, kind, spare2[2];
    uint32_t time;
    CarContactInfo c;
};

struct PlayerCars {
    uint8_t size, type, reqI, zero;
    uint8_t ucid, spare[3];
    uint32_t cars;
};

struct ObjectInfo {
    int16_t x, y;
    uint8_t zbyte, flags, index, heading;
};

// What a DL_AXM does (also the action byte of the layout objects game packet).
enum PMOAction : uint8_t {
    PMO_LOADING_FILE = 0,
    PMO_ADD_OBJECTS = 1,
    PMO_DEL_OBJECTS = 2,
    PMO_CLEAR_ALL = 3,
    PMO_TINY_AXM = 4,
    PMO_TTC_SEL = 5,
    PMO_SELECTION = 6,
    PMO_POSITION = 7,
    PMO_GET_Z = 8,
    PMO_COUNT = 9,
};

// DL_TTC: a request about the layout editor of this side (UCID 0) or of a
// guest.
enum TtcSubtype : uint8_t { TTC_NONE = 0, TTC_SEL = 1, TTC_SEL_START = 2, TTC_SEL_STOP = 3 };

constexpr int AXM_OBJECTS = 30;
struct LayoutObjects {
    uint8_t size, type, reqI, numO;
    uint8_t ucid, pmoAction, pmoFlags, spare;
    ObjectInfo info[AXM_OBJECTS];
};

struct CommandText {
    uint8_t size, type, reqI, zero;
    uint8_t ucid, plid, result, spare;
    char text[64];
};

constexpr int HANDICAP_CARS = 28;
struct Handicaps {
    uint8_t size, type, reqI, zero;
    struct {
        uint8_t hMass, hTRes;
    } info[HANDICAP_CARS];
    uint8_t spare[8];
};

struct ConnectionInfo {
    uint8_t size, type, reqI, ucid;
    uint8_t guestByte, spare[3];
    uint32_t userId;
    uint32_t ipAddress;
};

struct JoinReply {
    uint8_t size, type, reqI, plid;
    uint8_t ucid, jrrAction, spare[2];
    ObjectInfo startPos;
};

struct RouteEvent {
    uint8_t size, type, reqI, plid;
    uint8_t spare, kind, spare2[2];
    uint32_t time;
    CarContactInfo c;
    ObjectInfo object;
};

struct ObjectControl {
    uint8_t size, type, reqI, zero;
    uint8_t ocoAction, index, identifier, data;
};

struct TargetToConnection {
    uint8_t size, type, reqI, subT;
    uint8_t ucid, b1, b2, b3;
};

struct SelectedCar {
    uint8_t size, type, reqI, ucid;
    char cName[4];
};

struct ViewState {
    uint8_t size, type, reqI, ucid;
    uint8_t kind, byte1, byte2, spare;
};

// Each record at its exact size, and the fields whose place a reader of the
// wire depends on.
static_assert(sizeof(Head) == 4);
static_assert(sizeof(DLI) == 44 && offsetof(DLI, admin) == 12 && offsetof(DLI, name) == 28);
static_assert(sizeof(Version) == 20 && offsetof(Version, dexlinkVersion) == 18);
static_assert(sizeof(Tiny) == 4);
static_assert(sizeof(Small) == 8);
static_assert(sizeof(State) == 28 && offsetof(State, track) == 20 && offsetof(State, raceLaps) == 17);
static_assert(sizeof(Key) == 8);
static_assert(sizeof(StateFlagRequest) == 8);
static_assert(sizeof(CameraChoice) == 8);
static_assert(sizeof(CameraPosition) == 32 && offsetof(CameraPosition, fov) == 24 &&
              offsetof(CameraPosition, flags) == 30);
static_assert(sizeof(Multiplayer) == 40);
static_assert(sizeof(Message) == 136);
static_assert(sizeof(GuestText) == 72);
static_assert(sizeof(MessageToServer) == 68);
static_assert(sizeof(MessageToConnection) == 136);
static_assert(sizeof(ScreenMode) == 20);
static_assert(sizeof(Vote) == 8);
static_assert(sizeof(RaceStart) == 28 && offsetof(RaceStart, track) == 8 && offsetof(RaceStart, numNodes) == 18);
static_assert(sizeof(NewConnection) == 56 && offsetof(NewConnection, admin) == 52);
static_assert(sizeof(ConnectionLeft) == 8);
static_assert(sizeof(Rename) == 36);
static_assert(sizeof(NewPlayer) == 76 && offsetof(NewPlayer, cName) == 40 && offsetof(NewPlayer, hMass) == 64 &&
              offsetof(NewPlayer, setupByte0) == 72);
static_assert(sizeof(PlayerOnly) == 4);
static_assert(sizeof(Lap) == 20 && offsetof(Lap, lapsDone) == 12 && offsetof(Lap, penalty) == 17);
static_assert(sizeof(Split) == 16 && offsetof(Split, split) == 12);
static_assert(sizeof(PitStop) == 24 && offsetof(PitStop, data1) == 12 && offsetof(PitStop, data2) == 16);
static_assert(sizeof(PitDone) == 12);
static_assert(sizeof(PlayerByte) == 8);
static_assert(sizeof(Penalty) == 8);
static_assert(sizeof(PenaltyServed) == 8);
static_assert(sizeof(CarFlags) == 8);
static_assert(sizeof(PlayerFlags) == 8);
static_assert(sizeof(Finish) == 20 && offsetof(Finish, numStops) == 13 && offsetof(Finish, lapsDone) == 16);
static_assert(sizeof(Result) == 84 && offsetof(Result, tTime) == 64 && offsetof(Result, resultNum) == 80 &&
              offsetof(Result, pSeconds) == 82);
static_assert(sizeof(RaceOrder) == 44);
static_assert(sizeof(NodeLap) == 6);
static_assert(sizeof(NodeLaps) == 4 + 6 * MAX_PLAYERS);
static_assert(sizeof(CompCar) == 28 && offsetof(CompCar, x) == 8 && offsetof(CompCar, speed) == 20);
static_assert(sizeof(MultiCarInfo) == 228);
static_assert(sizeof(LongMessage) == 100);
static_assert(sizeof(LocalMessage) == 132);
static_assert(sizeof(ButtonFunctionPacket) == 8);
static_assert(sizeof(LayoutInfo) == 40);
static_assert(sizeof(Button) == 252 && offsetof(Button, text) == BUTTON_HEAD);
static_assert(sizeof(ButtonClick) == 8);
static_assert(sizeof(ButtonText) == 104);
static_assert(sizeof(Replay) == 80 && offsetof(Replay, cTime) == 8 && offsetof(Replay, rName) == 16);
static_assert(sizeof(Screenshot) == 40 && offsetof(Screenshot, name) == 8);
static_assert(sizeof(CarContact) == 16 && offsetof(CarContact, x) == 12);
static_assert(sizeof(Contact) == 40 && offsetof(Contact, a) == 8 && offsetof(Contact, b) == 24);
static_assert(sizeof(CarContactInfo) == 8);
static_assert(sizeof(ObjectHit) == 24 && offsetof(ObjectHit, c) == 8 && offsetof(ObjectHit, index) == 22);
static_assert(sizeof(CarEvent) == 16);
static_assert(sizeof(CarEvent2) == 20 && offsetof(CarEvent2, time) == 8);
static_assert(sizeof(PlayerCars) == 12);
static_assert(sizeof(ObjectInfo) == 8);
static_assert(sizeof(LayoutObjects) == 8 + 8 * AXM_OBJECTS);
static_assert(sizeof(CommandText) == 72);
static_assert(sizeof(Handicaps) == 68);
static_assert(sizeof(ConnectionInfo) == 16);
static_assert(sizeof(JoinReply) == 16 && offsetof(JoinReply, startPos) == 8);
static_assert(sizeof(RouteEvent) == 28 && offsetof(RouteEvent, object) == 20);
static_assert(sizeof(ObjectControl) == 8);
static_assert(sizeof(TargetToConnection) == 8);
static_assert(sizeof(SelectedCar) == 8);
static_assert(sizeof(ViewState) == 8);

// The size of a record that ends in a text: 8 + the text with its zero,
// rounded up to a multiple of 4 (at least one zero byte).
inline int TextPacketSize(int headBytes, int textLength) { return headBytes + ((textLength + 4) & ~3); }

// ---- Reading a stream ------------------------------------------------------------
// The first checks of one packet as it arrived: its size byte against the
// bytes it came in. Every packet a program sends passes through them before
// any handler reads a field.
enum PacketCheck : int {
    PACKET_OK = 0,
    PACKET_ZERO_SIZE = 1,     // "received a packet with zero size"
    PACKET_SIZE_NOT_4 = 2,    // "received a packet with invalid size"
    PACKET_SIZE_LIES = 3,     // "first byte in packet does not match size"
};
PacketCheck CheckPacket(const uint8_t* data, int size);
const char* PacketCheckText(PacketCheck check);

// The size a received request of a type must have; 0 for a type no program
// may send (DL_MTC, DL_BTN and DL_AXM have ranges: see CheckRequestSize).
// Null when the size is right, else the refusal's reason ("- wrong size",
// "- too short", "- too long").
const char* CheckRequestSize(const uint8_t* packet, int size);
// The record name of a type ("DL_TINY"), "" for none.
const char* TypeName(int type);
const char* TinyName(int subT);

// A TCP stream's cutter: the next whole packet in the held bytes. Result the
// packet's size (4..252) when one is held whole, 0 when more bytes are
// needed, -1 when the stream is broken (a size byte of 0 with bytes held).
int NextStreamPacket(const uint8_t* held, int count);

}  // namespace dl
