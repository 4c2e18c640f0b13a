// Layout files and layout packets.
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/services.h"
#include "car/services.h"
#include "platform/files.h"
#include "world/layout.h"
#include "world/conversion.h"
#include "world/layoutobject.h"
#include "world/services.h"
#include "world/world.h"

LayoutFileState LayoutFile = {};

namespace {

constexpr int32_t kMaxRecords = LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL;
// Game packet 23: the host's layout transfer is complete.
constexpr uint8_t kTransferComplete[4] = {23, 0, 0, 0};
// The old-flags correction: revisions below 7 stored heights above 127 and
// the keep-height bit in other ways.
constexpr uint8_t kOldFlagsRevision = 7;
// Revisions up to this named the models of their site's own list.
constexpr int kLastSiteRevision = 2;

void CorrectOldFlags(LayoutRecord* r) {
    if (r->height > 127) r->height = 0;
    if (r->flags & LAYOUT_KEEPS_HEIGHT) {
        if (r->index == 0)
            r->flags &= uint8_t(~LAYOUT_KEEPS_HEIGHT);
        else if (r->index > 254) {
            r->flags &= uint8_t(~LAYOUT_KEEPS_HEIGHT);
            r->index = 254;
        }
    }
}

LayoutRecord ReadRecord(DataFile* s) {
    LayoutRecord r;
    r.x = int16_t(s->ReadShort());
    r.y = int16_t(s->ReadShort());
    r.height = uint8_t(s->ReadByte());
    r.flags = uint8_t(s->ReadByte());
    r.index = uint8_t(s->ReadByte());
    r.heading = uint8_t(s->ReadByte());
    return r;
}

void WriteRecord(DataFile* s, const LayoutRecord& r) {
    s->WriteShort(r.x);
    s->WriteShort(r.y);
    s->WriteByte(r.height);
    s->WriteByte(r.flags);
    s->WriteByte(r.index);
    s->WriteByte(r.heading);
}

// Whether a record names something this world can hold: an object model of
// its table that is present, a control object or a special record.
bool RecordInRange(const LayoutRecord& r) {
    if (r.index >= LAYOUT_CHECKPOINT_LINE || r.index == LAYOUT_CONTROL) return true;
    if (r.index >= LAYOUT_FIRST_UNUSED) return false;
    const World* w = CurrentWorld;
    return w && w->models && r.index < w->modelCount && w->models[r.index] && w->models[r.index]->present;
}

// The layout name of a file path: its base name without ".lyt". A name
// ending in the underscore is the unnamed layout of its track.
void SetNameFromPath(const char* path) {
    const char* base = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    if (back && (!base || back > base)) base = back;
    base = base ? base + 1 : path;
    std::snprintf(LayoutFile.name, sizeof LayoutFile.name, "%s", base);
    char* dot = std::strrchr(LayoutFile.name, '.');
    if (dot) *dot = 0;
    const size_t n = std::strlen(LayoutFile.name);
    LayoutFile.named = n > 0 && LayoutFile.name[n - 1] != '_';
    if (!LayoutFile.named) LayoutFile.name[0] = 0;
}

void QueuePacket(const LayoutObjectsPacket& p) {
    QueueLayoutPacket(reinterpret_cast<const uint8_t*>(&p), 4 + 8 * p.count);
}

}  // namespace

int32_t CountLayoutRecords() {
    const World* w = CurrentWorld;
    return w ? w->runTimeObjectCount + SpecialLayout.count : 0;
}

int32_t FillLayoutRecords(LayoutRecord* out, int32_t capacity, bool grouped) {
    const World* w = CurrentWorld;
    if (!w) return 0;
    const int32_t first = w->objectCount - w->runTimeObjectCount;
    int32_t n = 0;
    static uint8_t written[WORLD_MAX_OBJECTS];
    std::memset(written, 0, sizeof written);
    auto put = [&](int32_t i) {
        if (n >= capacity) return;
        const LayoutObject* o = AsLayoutObject(w->objects[i]);
        if (!o) return;
        out[n++] = LayoutObjectToRecordWithHeading(o);
        written[i] = 1;
    };
    if (grouped) {
        for (int32_t m = 0; m < OBJECT_MODEL_CATALOGUE && m < w->modelCount; m++) {
            if (!w->models || !w->models[m] || !w->models[m]->present) continue;
            for (int32_t i = first; i < w->objectCount; i++) {
                const LayoutObject* o = AsLayoutObject(w->objects[i]);
                if (o && o->modelIndex == m && !LayoutObjectControlKind(o)) put(i);
            }
        }
    }
    for (int32_t i = first; i < w->objectCount; i++)
        if (!written[i]) put(i);
    for (int32_t i = 0; i < SpecialLayout.count && n < capacity; i++) out[n++] = SpecialLayout.records[i];
    return n;
}

bool WriteLayout(DataFile* s, bool grouped, uint8_t raceLength) {
    static LayoutRecord records[kMaxRecords];
    const int32_t n = FillLayoutRecords(records, kMaxRecords, grouped);
    s->WriteShort(n);
    s->WriteByte(raceLength);
    s->WriteByte(LAYOUT_REVISION);
    for (int32_t i = 0; i < n; i++) WriteRecord(s, records[i]);
    return !s->WriteFailed();
}

bool SaveLayoutFile(const char* path, uint8_t raceLength) {
    DataFile s;
    if (!s.CreateWriteSafe(nullptr, path, LAYOUT_FILE_MAGIC, LAYOUT_FILE_VERSION)) return false;
    if (!WriteLayout(&s, true, raceLength)) {
        s.Abandon();
        return false;
    }
    if (!s.Close()) return false;
    SetNameFromPath(path);
    LayoutFile.state = 0;  // saved: no unsaved changes
    return true;
}

bool CreateEmptyLayout(const char* path) {
    DataFile s;
    if (!s.CreateWriteSafe(nullptr, path, LAYOUT_FILE_MAGIC, LAYOUT_FILE_VERSION)) return false;
    s.WriteShort(0);
    s.WriteByte(1);
    s.WriteByte(LAYOUT_REVISION);
    return s.Close();
}

bool ReadLayoutBody(DataFile* s, int32_t version, LayoutRecord* records, int32_t* count, uint8_t* raceLength,
                    const char** error, bool siteConversion) {
    *count = 0;
    auto refuse = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (version < LAYOUT_OLDEST_VERSION) return refuse("Layout file too old");
    if (version > LAYOUT_FILE_VERSION) return refuse("Layout file of a later version");
    if (!s->Holds(4, 1)) return refuse("Layout file cut short");
    const int32_t n = s->ReadShort();
    const uint8_t length = uint8_t(s->ReadByte());
    const int revision = s->ReadByte();
    if (revision > LAYOUT_REVISION) return refuse("Layout file of an unknown revision");
    // The oldest revisions named the models of their site's own list.
    const int table = siteConversion && revision <= kLastSiteRevision
                          ? LayoutConversionTable(CurrentWorld, DefaultConversionContent())
                          : -1;
    if (n < 0 || n > kMaxRecords || !s->Holds(n, 8)) return refuse("Layout object count out of range");
    for (int32_t i = 0; i < n; i++) {
        LayoutRecord r = ReadRecord(s);
        if (table >= 0 && r.index < LAYOUT_ROUTE_CHECKER && r.flags == 0) {
            uint8_t bytes[sizeof r];
            std::memcpy(bytes, &r, sizeof bytes);
            ConvertLayoutRecord(bytes, table, DefaultConversionContent());
            std::memcpy(&r, bytes, sizeof r);
        }
        if (revision < kOldFlagsRevision) CorrectOldFlags(&r);
        if (!RecordInRange(r)) return refuse("Layout object of an unknown model");
        records[i] = r;
    }
    *count = n;
    if (raceLength) *raceLength = length < 1 ? 1 : length;
    return true;
}

bool ReadLayoutFileRecords(const char* path, LayoutRecord* records, int32_t* count, uint8_t* raceLength,
                           const char** error) {
    *count = 0;
    DataFile s;
    int32_t version = 0;
    const char* e = s.OpenCheckHeader(path, LAYOUT_FILE_MAGIC, &version, LAYOUT_FILE_VERSION);
    if (e) {
        if (error) *error = e;
        return false;
    }
    const bool ok = ReadLayoutBody(&s, version, records, count, raceLength, error, true);
    s.Close();
    return ok;
}

bool ReadLayoutRecords(DataFile* s, int32_t version, uint8_t* raceLength, int mode, const char** error) {
    static LayoutRecord records[kMaxRecords];
    int32_t n = 0;
    // Only the readers that apply the race length (lessons) convert old
    // sites' records; a replay's copy is taken as it was recorded.
    if (!ReadLayoutBody(s, version, records, &n, raceLength, error, raceLength != nullptr)) return false;
    if (mode != 1 && mode != 2) return true;
    bool start = false, route = false;
    for (int32_t i = 0; i < n; i++) {
        if (mode == 2 && (records[i].index < 1 || records[i].index >= LAYOUT_FIRST_UNUSED)) continue;
        AddLayoutObject(records[i], nullptr, &start, &route);
    }
    AnalyseLayoutRoute();
    return true;
}

void QueueLayoutClear() {
    const uint8_t packet[4] = {LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_CLEAR};
    QueueLayoutPacket(packet, 4);
}

bool LoadLayout(const char* path, const char** error) {
    if (!CurrentWorld) return false;
    int32_t n = 0;
    uint8_t length = 1;
    if (!ReadLayoutFileRecords(path, LayoutFile.records, &n, &length, error)) {
        LayoutFile.count = LayoutFile.sent = 0;
        return false;
    }
    LayoutFile.keepName = 1;
    QueueLayoutClear();
    SetNameFromPath(path);
    LayoutFile.count = n;
    LayoutFile.sent = 0;
    LayoutFile.raceLength = length;
    if (n > 0) SendLayoutChunk();
    return true;
}

bool LoadLayoutOnHost(const char* path, const char** error) {
    if (!CurrentWorld) return false;
    LayoutFile.transferring = 0;
    if (!LoadLayout(path, error)) return false;
    if (LayoutFile.count > 0) {
        LayoutFile.transferring = 1;
    } else {
        QueueLayoutPacket(kTransferComplete, 4);
    }
    return true;
}

void SendLayoutChunk() {
    const int32_t left = LayoutFile.count - LayoutFile.sent;
    if (left <= 0) return;
    LayoutObjectsPacket p{LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_ADD_FROM_FILE, {}};
    p.count = uint8_t(left < LAYOUT_PACKET_RECORDS ? left : LAYOUT_PACKET_RECORDS);
    std::memcpy(p.records, LayoutFile.records + LayoutFile.sent, sizeof(LayoutRecord) * p.count);
    LayoutFile.sent += p.count;
    if (LayoutFile.sent >= LayoutFile.count) {
        p.flags |= LAYOUT_PACKET_LAST;
        LayoutFile.count = LayoutFile.sent = 0;
    }
    QueuePacket(p);
}

void AbortLayoutTransfer(const char* text) {
    MsgWarnBeep(text);
    LayoutFile.count = LayoutFile.sent = 0;
    LayoutFile.transferring = 0;
    QueueLayoutClear();
}

bool OnLayoutPacket(const uint8_t* bytes, int length, bool sentHere) {
    World* w = CurrentWorld;
    if (!w || length < 4 || bytes[0] != LAYOUT_PACKET_TYPE) return false;
    LayoutObjectsPacket p{};
    const int n = bytes[1];
    if (n > LAYOUT_PACKET_RECORDS || length != 4 + 8 * n) return false;
    std::memcpy(&p, bytes, size_t(length));
    if (p.action > 8) return true;  // ignored
    // Records of models this world does not have refuse the packet whole,
    // before anything changes.
    if (p.action == LAYOUT_ADD_FROM_FILE || p.action == LAYOUT_ADD_CHECKED)
        for (int i = 0; i < n; i++)
            if (!RecordInRange(p.records[i])) return false;
    bool route = false;
    PendingLayoutPacket = nullptr;
    switch (p.action) {
        case LAYOUT_ADD_FROM_FILE: {
            bool start = false;
            for (int i = 0; i < n; i++) AddLayoutObject(p.records[i], nullptr, &start, &route);
            if (start && sentHere) {
                // The race length of the file goes to every peer with the start.
                const uint8_t length[4] = {28, 0, LayoutFile.raceLength, 0};
                QueueLayoutPacket(length, 4);
            }
            if (route) AnalyseLayoutRoute();
            if (p.flags & LAYOUT_PACKET_LAST) {
                if (LayoutFile.count > LayoutFile.sent) {
                    AbortLayoutTransfer("Unexpected end of file");
                } else {
                    if (w->CountLayoutModels(nullptr) > 0) w->layoutMeshesPending = 1;
                    if (sentHere) ShowLayoutRouteMessage();
                }
            } else if (sentHere) {
                SendLayoutChunk();
            }
            if (sentHere && LayoutFile.transferring && LayoutFile.count == LayoutFile.sent) {
                LayoutFile.transferring = 0;
                QueueLayoutPacket(kTransferComplete, 4);
            }
            break;
        }
        case LAYOUT_ADD_CHECKED: {
            SortLayoutPacket(&p);
            PendingLayoutPacket = &p;
            LayoutObjectsPacket refusals{LAYOUT_PACKET_TYPE, 0, 0, LAYOUT_REMOVE, {}};
            const bool withChecks = sentHere && !(p.flags & LAYOUT_PACKET_NO_CHECKS);
            bool start = false;
            for (int i = 0; i < n; i++)
                AddLayoutObject(p.records[i], withChecks ? &refusals : nullptr, &start, &route);
            PendingLayoutPacket = nullptr;
            if (refusals.count > 0) {
                PlayUISound(3);
                QueuePacket(refusals);
            }
            if (route) {
                AnalyseLayoutRoute();
                if (sentHere && !(p.flags & LAYOUT_PACKET_QUIET)) ShowLayoutRouteMessage();
            }
            if ((p.flags & LAYOUT_PACKET_LAST) && w->CountLayoutModels(nullptr) > 0)
                w->layoutMeshesPending = 1;
            break;
        }
        case LAYOUT_REMOVE:
            for (int i = 0; i < n; i++) RemoveLayoutObject(p.records[i], &route);
            if (route) AnalyseLayoutRoute();
            break;
        case LAYOUT_CLEAR: {
            if (LayoutFile.count > LayoutFile.sent && !sentHere)
                AbortLayoutTransfer("Unexpected clear command");
            char name[sizeof LayoutFile.name];
            std::memcpy(name, LayoutFile.name, sizeof name);
            const uint8_t named = LayoutFile.named;
            w->RemoveLayoutObjects();
            ClearSpecialLayout();
            LayoutFile.name[0] = 0;
            LayoutFile.named = 0;
            if (LayoutFile.keepName) {
                std::memcpy(LayoutFile.name, name, sizeof name);
                LayoutFile.named = named;
                LayoutFile.keepName = 0;
            }
            AnalyseLayoutRoute();
            RaceClearLayoutResults();
            if (GameViewExists()) w->BuildDynamicGrid();
            break;
        }
        default: break;  // 4 to 8 change nothing in the layout
    }
    return true;
}

char LayoutFolder[32] = "layout";

void LayoutFilePath(char* out, int size, const char* trackCode, const char* name) {
    std::snprintf(out, size_t(size), "data/%s/%s_%s.lyt", LayoutFolder, trackCode, name ? name : "");
}

bool NewEmptyLayout(const char* trackCode) {
    LayoutFile.keepName = 1;
    QueueLayoutClear();
    LayoutFile.name[0] = 0;
    LayoutFile.named = 0;
    char folder[64];
    std::snprintf(folder, sizeof folder, "data/%s", LayoutFolder);
    plat::MakeDirectory("data");
    plat::MakeDirectory(folder);
    char path[160];
    LayoutFilePath(path, sizeof path, trackCode, "");
    return CreateEmptyLayout(path);
}

bool LoadTrainingLayout(const char* name) {
    char path[160];
    std::snprintf(path, sizeof path, "data/training/%s.lyt", name);
    DataFile s;
    int32_t version = 0;
    if (s.OpenCheckHeader(path, LAYOUT_FILE_MAGIC, &version, LAYOUT_FILE_VERSION) ||
        !ReadLayoutRecords(&s, version, &LayoutFile.raceLength, 1, nullptr)) {
        s.Close();
        LayoutFile.name[0] = 0;
        LayoutFile.named = 0;
        return false;
    }
    s.Close();
    std::snprintf(LayoutFile.name, sizeof LayoutFile.name, "%s", name);
    LayoutFile.named = 1;
    return true;
}
