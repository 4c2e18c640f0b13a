#pragma once
// Layouts: the objects users place on a track besides what the world file
// holds (cones, tyres, barriers, start and pit positions, the finish line and
// timing points, and a few special records), exchanged as 8-byte layout
// records in layout files, layout packets and the editor.
//
// Run-time layout objects are the last runTimeObjectCount objects of the
// World's list (at most 2100). Special records (indices 252..255) live in
// the special table. The route (finish line, timing points, the layout's
// start position) is analysed from the control objects whenever they change.
//
// Layout files "VKRLYT" (version 251, format revision 8) are user files,
// written through the temporary-and-rename writer; a file or packet whose
// counts, revision or model indices are out of range is refused whole and
// the layout stays as it was. Layout packets (type 100) carry at most 30
// records; every peer applies them when they are played from the packet
// flow.
#include <cstdint>

#include "base/types.h"

struct DataFile;
class LayoutObject;
class WorldObject;

constexpr int LAYOUT_MAX_OBJECTS = 2100;
constexpr int LAYOUT_MAX_SPECIAL = 180;
constexpr int LAYOUT_PACKET_RECORDS = 30;
constexpr uint8_t LAYOUT_PACKET_TYPE = 100;
constexpr int LAYOUT_PACKET_BYTES = 4 + 8 * LAYOUT_PACKET_RECORDS;

// Record indices.
constexpr uint8_t LAYOUT_CONTROL = 0;
constexpr uint8_t LAYOUT_START_LIGHTS = 149;
constexpr uint8_t LAYOUT_FIRST_ADJUSTABLE = 172;
constexpr uint8_t LAYOUT_LAST_ADJUSTABLE = 179;
constexpr uint8_t LAYOUT_START_POSITION_OBJECT = 184;
constexpr uint8_t LAYOUT_PIT_POSITION_OBJECT = 185;
constexpr uint8_t LAYOUT_ZONES_OFF = 186;
constexpr uint8_t LAYOUT_FIRST_UNUSED = 192;
constexpr uint8_t LAYOUT_CHECKPOINT_LINE = 252;  // remote-control checkpoint
constexpr uint8_t LAYOUT_CIRCLE = 253;           // remote-control circle, with an ordinal
constexpr uint8_t LAYOUT_RESTRICTED = 254;
constexpr uint8_t LAYOUT_ROUTE_CHECKER = 255;  // with an ordinal
constexpr uint8_t LAYOUT_KEEPS_HEIGHT = 0x80;  // flags bit 7 of the other indices

// Actions of a layout packet.
constexpr uint8_t LAYOUT_ADD_FROM_FILE = 0;
constexpr uint8_t LAYOUT_ADD_CHECKED = 1;
constexpr uint8_t LAYOUT_REMOVE = 2;
constexpr uint8_t LAYOUT_CLEAR = 3;
// Packet flags.
constexpr uint8_t LAYOUT_PACKET_LAST = 1;   // last of a file; with action 1 a model check after
constexpr uint8_t LAYOUT_PACKET_QUIET = 2;  // no route message
constexpr uint8_t LAYOUT_PACKET_NO_CHECKS = 8;

struct LayoutRecord {
    int16_t x, y;    // 1/16 m
    uint8_t height;  // 1/4 m
    uint8_t flags;
    uint8_t index;
    uint8_t heading;  // angle = h x 2 pi / 256 - pi; an ordinal for 253 and 255

    bool KeepsHeight() const;
    bool IsAdjustable() const { return index >= LAYOUT_FIRST_ADJUSTABLE && index <= LAYOUT_LAST_ADJUSTABLE; }
    bool HasOption(int code) const;
    void SetDefaultOptions();
    // 0 unless a control record: 1 start position, 2 finish line, 3..5
    // timing points 1..3; *halfWidth (when given) flags bits 2-6.
    int ControlKind(int* halfWidth) const;
    // Position (16.16), height (m), heading, pitch and roll of the record:
    // 1 placed; 0 when the ground probe found nothing.
    int ToPlacement(FixVec* position, float* height, float* heading, float* pitch, float* roll) const;
    bool Exists() const;
    bool SameKey(const LayoutRecord& o) const {
        return x == o.x && y == o.y && height == o.height && index == o.index;
    }
};
static_assert(sizeof(LayoutRecord) == 8);

struct LayoutObjectsPacket {
    uint8_t type;  // 100
    uint8_t count;
    uint8_t flags;
    uint8_t action;
    LayoutRecord records[LAYOUT_PACKET_RECORDS];
};
static_assert(sizeof(LayoutObjectsPacket) == LAYOUT_PACKET_BYTES);

struct SpecialLayoutTable {
    int32_t count;
    LayoutRecord records[LAYOUT_MAX_SPECIAL];
    FixTransform placements[LAYOUT_MAX_SPECIAL];
};
extern SpecialLayoutTable SpecialLayout;

struct LayoutTimingLine {
    int32_t x, y, z;     // 16.16
    int32_t forward[2];  // (-sin h, cos h) x 65536
    int32_t line[2];     // (cos h, sin h) x 65536
    int32_t halfWidth;   // 16.16
};

constexpr int ROUTE_MESSAGE_BYTES = 81;

struct LayoutRouteData {
    LayoutTimingLine lines[4];  // 0 the finish line, 1..3 the timing points
    int32_t lineCount;          // 0: the layout defines no route
    FixVec start;
    float startHeading;
    uint8_t zonesOff;
    int32_t status;  // 0 none, 1 information, 2 error
    char message[ROUTE_MESSAGE_BYTES];
};
extern LayoutRouteData LayoutRoute;

// The records of the packet being applied: objects equal to one of them are
// passed over by the matching, the control-kind search and the intersection
// test. None outside a packet.
extern const LayoutObjectsPacket* PendingLayoutPacket;

// The record of an object: its match key (flags 0, heading 0, index 0 for
// control objects), or the full record with flags and heading.
LayoutRecord LayoutObjectToRecord(const LayoutObject* object);
LayoutRecord LayoutObjectToRecordWithHeading(const LayoutObject* object);
int LayoutObjectControlKind(const LayoutObject* object);

// Run-time objects and special records.
int32_t FindRunTimeLayoutObject(const LayoutRecord& record);
int32_t FindSpecialLayoutRecord(const LayoutRecord& record);
// 1 added (or, with a packet of 30 or more, acceptable); 0 refused. A given
// packet collects the records refused (still added, below 30).
int AddLayoutObject(const LayoutRecord& record, LayoutObjectsPacket* refusals, bool* startAdded,
                    bool* routeChanged);
int AddSpecialLayoutObject(const LayoutRecord& record, LayoutObjectsPacket* refusals);
void RemoveLayoutObject(const LayoutRecord& record, bool* routeChanged);
void ReportLayoutError(const LayoutObjectsPacket* refusals, const char* reason);
// Empties the special table (the World's run-time objects go with
// World::RemoveLayoutObjects).
void ClearSpecialLayout();

// The route.
void AnalyseLayoutRoute();
void ShowLayoutRouteMessage();
int CountLayoutObjectsOfModel(int32_t model);
int CountSpecialLayoutObjects(int index);
bool IsNearZonesOffObject(int32_t x, int32_t y);
void SortLayoutPacket(LayoutObjectsPacket* packet);
// The editor's preparation of a packet: the packet's 253 and then its 255
// records take consecutive ordinals after the table's; its start and then
// its pit position objects consecutive numbers after the layout's (false,
// "Too many start positions", at 40).
void NumberLayoutOrdinals(LayoutObjectsPacket* packet);
bool NumberStartObjects(LayoutObjectsPacket* packet);
// *count: 1 + the start slots taken (the world's, then the layout's start
// objects) from slot 2 on without a gap; with stopAtStart, 1 at once when
// the layout has its own start position.
int CountStartPositions(bool stopAtStart, int* count);

// ---- Layout files and packets -------------------------------------------------------

constexpr const char* LAYOUT_FILE_MAGIC = "VKRLYT";
constexpr int32_t LAYOUT_FILE_VERSION = 251;
constexpr int32_t LAYOUT_OLDEST_VERSION = 246;
constexpr uint8_t LAYOUT_REVISION = 8;

// Current layout state.
constexpr uint8_t LAYOUT_STATE_CHANGED = 2;
struct LayoutFileState {
    char name[64];
    uint8_t named;
    uint8_t keepName;
    uint8_t raceLength;    // of the open file, at least 1
    uint8_t transferring;  // the host sends a file: packet 23 follows its last packet
    uint8_t state;         // LAYOUT_STATE_CHANGED after an editor change, 0 once saved
    int32_t count;         // records of the file being sent
    int32_t sent;
    LayoutRecord records[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];
};
extern LayoutFileState LayoutFile;

// The folder below data that holds layout files ("layout" unless the
// command line names another), and a layout's file name
// data/<folder>/<track code>_<name>.lyt (the unnamed layout: no name).
extern char LayoutFolder[32];
void LayoutFilePath(char* out, int size, const char* trackCode, const char* name);
// Clears the layout (a clear packet) and writes the track's unnamed empty
// layout file.
bool NewEmptyLayout(const char* trackCode);
// A lesson's layout data/training/<name>.lyt, every record added at once;
// false (the current name cleared) when it cannot be read.
bool LoadTrainingLayout(const char* name);

// Objects, then special records.
int32_t CountLayoutRecords();
// Fills at most capacity records; grouped: by model 0..191, then the rest,
// then the special table. Result the count written.
int32_t FillLayoutRecords(LayoutRecord* buffer, int32_t capacity, bool grouped);
// The body of a layout file from the current world.
bool WriteLayout(DataFile* s, bool grouped, uint8_t raceLength);
// Writes path (temporary and rename): false, the old file as it was, when
// it could not be written.
bool SaveLayoutFile(const char* path, uint8_t raceLength);
bool CreateEmptyLayout(const char* path);
// Reads the whole body of a layout file and checks it before anything is
// added: count, revision and every record's index against the model table.
// False with the reason in *error (the layout unchanged); else *count records
// into records (capacity LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL), with the
// revision corrections applied.
bool ReadLayoutFileRecords(const char* path, LayoutRecord* records, int32_t* count, uint8_t* raceLength,
                           const char** error);
// The same from a stream behind its header (a replay's or a lesson's copy
// of a layout): checked whole, then with mode 1 every record added, with
// mode 2 only the records of object models (1..191), with other modes none;
// the race length byte into *raceLength when given.
bool ReadLayoutRecords(DataFile* s, int32_t version, uint8_t* raceLength, int mode, const char** error);
// Reads a file for the transfer: a clear packet is queued and the records
// go out in packets of at most 30 (SendLayoutChunk). False (nothing queued)
// when the file is refused.
bool LoadLayout(const char* path, const char** error);
// The host's load: as LoadLayout; when the last packet has been played (at
// once for an empty file) game packet 23 {23, 0, 0, 0} tells the guests that
// the transfer is complete. An added start position sends {28, 0, race
// length, 0}.
bool LoadLayoutOnHost(const char* path, const char** error);
void SendLayoutChunk();
void QueueLayoutClear();
void AbortLayoutTransfer(const char* text);
// Applies a played layout packet (length bytes); sentHere: this program
// sent it (and no replay plays). Refused whole (false) when the count does
// not match the length or exceeds 30.
bool OnLayoutPacket(const uint8_t* packet, int length, bool sentHere);
