// Single-player and multiplayer replay files: recorders and readers.
#include "race/replayfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/text.h"
#include "platform/files.h"
#include "race/services.h"
#include "race/session.h"
#include "world/services.h"

namespace {

uint32_t Position(DataFile& f) {
    if (f.writing) return f.file ? uint32_t(std::ftell(f.file)) : 0;
    return f.size - uint32_t(f.BytesLeft());
}

// Moves a reading stream (memory modes) to a file offset within what it holds.
void SeekRead(DataFile& f, uint32_t offset) { f.readPos = f.readEnd - (f.size - offset); }

void SeekWrite(DataFile& f, uint32_t offset) {
    if (!f.file || std::fseek(f.file, long(offset), SEEK_SET) != 0) f.writeError = true;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The 4-byte head of the next stream packet of either kind of replay: where
// it starts, its 16-bit time, its kind byte and the byte after it. False
// when the file ends first.
struct StreamHead {
    uint32_t at;
    uint16_t time;
    uint8_t kind, arg;
};
bool ReadStreamHead(DataFile& f, StreamHead* head) {
    head->at = Position(f);
    if (!f.Holds(4, 1)) return false;
    uint8_t h[4];
    f.ReadBlock(h, 4);
    head->time = Le16(h);
    head->kind = h[2];
    head->arg = h[3];
    return true;
}

const uint32_t kSetupKeySalt[4] = {0x564B5253u, 0x50523139u, 0x9E3779B9u, 0x7F4A7C15u};

// Opens a replay file whole into memory. Result null, or why not: a bad
// header, or a file that cannot be read.
const char* OpenReplayStream(DataFile& f, const char* path, const char* magic, int32_t* version) {
    // A later file version is told apart by the format byte after it.
    if (f.OpenRead(nullptr, path, magic, version, 255, false)) return nullptr;
    const char* why = f.OpenCheckHeader(path, magic, version, 255);
    f.Close();
    return why ? why : Tx(TX_3a_corruptf);
}

// An unknown packet type is shown and skipped once per reader.
const char* UnknownSprType() { return Tx(TX_3u_unksprpt); }

}  // namespace

int DiffRecordedControls(const uint16_t now[CAR_CONTROL_VALUES], uint8_t recorded[2 * CAR_CONTROL_VALUES],
                         ControlChange out[CAR_CONTROL_VALUES]) {
    int n = 0;
    for (int i = 0; i < CAR_CONTROL_VALUES; ++i) {
        if (Le16(recorded + 2 * i) == now[i]) continue;
        recorded[2 * i] = uint8_t(now[i] & 0xFF);
        recorded[2 * i + 1] = uint8_t(now[i] >> 8);
        out[n++] = {uint8_t(i), now[i]};
    }
    return n;
}

int SprControlChanges(const ReplayPacket& p, ControlChange out[CAR_CONTROL_VALUES]) {
    const int n = p.length / 4;
    for (int i = 0; i < n && i < CAR_CONTROL_VALUES; ++i) {
        out[i].index = p.bytes[4 * i + 1];
        out[i].value = Le16(p.bytes + 4 * i + 2);
    }
    return n < CAR_CONTROL_VALUES ? n : CAR_CONTROL_VALUES;
}

uint32_t SprSyncValue(const ReplayPacket& p) {
    uint32_t v;
    std::memcpy(&v, p.bytes, 4);
    return v;
}

void SprSetupKey(uint32_t randomValue, uint32_t checkValue, uint32_t key[4]) {
    uint32_t c = CrcAddWord(randomValue, checkValue);
    for (int i = 0; i < 4; ++i) {
        c = CrcAddWord(c, kSetupKeySalt[i]);
        key[i] = c ^ kSetupKeySalt[3 - i];
    }
}

// ---- Single-player recorder ------------------------------------------------------

bool SprRecorder::Begin(const char* path, const SprHeader& header, const SprRaceBlockHead& block,
                        RaceSession* race, const uint8_t* layout, uint32_t layoutBytes, uint32_t step) {
    Abandon();
    if (layoutBytes > SPR_LAYOUT_MAX_BYTES) return false;
    if (!file.CreateWriteSafe(nullptr, path, SPR_MAGIC, SPR_FILE_VERSION)) return false;
    file.WriteBlock(&header, sizeof header);
    file.WriteZeros(sizeof(SprSummary));
    SprRaceBlockHead start = block;
    start.randomValue = 0;
    start.checkValue = 0;
    start.zero = 0;
    file.WriteBlock(&start, sizeof start);
    playerCount = race ? race->playerCount : 0;
    if (playerCount < 0 || playerCount > SPR_MAX_PLAYERS) playerCount = 0;
    static const uint32_t kNoKey[4] = {0, 0, 0, 0};
    for (int i = 0; i < playerCount; ++i) race->players[i].WriteRecord(&file, 2, kNoKey);
    file.WriteInt(int32_t(layoutBytes));
    if (layoutBytes) file.WriteBlock(layout, layoutBytes);
    recording = !file.WriteFailed();
    if (!recording) file.Abandon();
    startStep = step;
    return recording;
}

void SprRecorder::Head(uint32_t step, uint8_t type, uint8_t arg) {
    file.WriteShort(int32_t(step & 0xFFFF));
    file.WriteByte(type);
    file.WriteByte(arg);
}

void SprRecorder::WriteControls(uint32_t step, int slot, const ControlChange* c, int count) {
    if (!recording || count < 1 || count > CAR_CONTROL_VALUES || slot < 0 || slot >= 256) return;
    Head(step, SPR_CONTROLS, uint8_t(slot));
    for (int i = 0; i < count; ++i) {
        file.WriteByte(i == 0 ? count : 0);
        file.WriteByte(c[i].index);
        file.WriteShort(c[i].value);
    }
}

void SprRecorder::WriteSync(uint32_t step, uint32_t check) {
    if (!recording) return;
    Head(step, SPR_SYNC, 0);
    file.WriteInt(int32_t(check));
}

void SprRecorder::WriteGamePacket(uint32_t step, const uint8_t* bytes, int length) {
    if (!recording || length < 1 || length > 255) return;
    Head(step, SPR_GAME_PACKET, uint8_t(length));
    file.WriteBlock(bytes, uint32_t(length));
}

void SprRecorder::WriteText(uint32_t step, const uint8_t* bytes, int length) {
    if (!recording || length < 1 || length > 255) return;
    Head(step, SPR_TEXT, uint8_t(length));
    file.WriteBlock(bytes, uint32_t(length));
}

bool SprRecorder::End(uint32_t step, SprSummary summary, uint16_t* randomState, RaceSession* race) {
    if (!recording) return false;
    recording = false;
    Head(step, SPR_END, 0);
    summary.replayLength = step - startStep;
    summary.playerCount = uint8_t(playerCount);
    SeekWrite(file, SPR_SUMMARY_OFFSET);
    file.WriteBlock(&summary, sizeof summary);
    const uint32_t random = randomState ? NextReplayRandom(randomState) : 0;
    const uint32_t check = SprCheckValue(random, summary);
    file.WriteInt(int32_t(random));
    file.WriteInt(int32_t(check));
    if (race && race->playerCount == playerCount) {
        uint32_t key[4];
        SprSetupKey(random, check, key);
        for (int i = 0; i < playerCount; ++i) {
            SeekWrite(file,
                      SPR_RECORDS_OFFSET + uint32_t(i) * PLAYER_RECORD_BYTES + PLAYER_RECORD_HEAD_BYTES);
            race->players[i].WriteRecord(&file, 1, key);
        }
    }
    return file.Close();
}

void SprRecorder::Abandon() {
    if (file.IsOpen()) file.Abandon();
    recording = false;
}

// ---- Single-player reader ----------------------------------------------------------

int SprReader::Fail(const char* text) {
    errorText = text;
    return REPLAY_BAD;
}

const char* SprReader::Open(const char* path) {
    Close();
    errorText = nullptr;
    noticeText = nullptr;
    if (const char* why = OpenReplayStream(file, path, SPR_MAGIC, &version)) return errorText = why;
    const char* bad = nullptr;
    if (!file.ReadBlock(&header, sizeof header) || !file.ReadBlock(&summary, sizeof summary) ||
        !file.ReadBlock(&block, sizeof block)) {
        bad = Tx(TX_3h_unexpend);
    } else if ((bad = CheckReplayFormat(header.format, SPR_FORMAT, SPR_FORMAT_OLDEST, version,
                                        SPR_FILE_OLDEST))) {
    } else if (header.format < 13 && !header.hotLap) {
        bad = Tx(TX_3a_obsolvid);
    } else if (header.format < SPR_FORMAT && !OnFirstTrack(header.trackName)) {
        bad = Tx(TX_3a_obsolvid);
    } else if (summary.playerCount > SPR_MAX_PLAYERS) {
        bad = Tx(TX_3a_filenohc);
    } else {
        playerCount = summary.playerCount;
        if (header.format < 18 && !file.Skip(12 * playerCount)) bad = Tx(TX_3h_unexpend);
    }
    if (!bad &&
        !file.ReadBlock(records + DATAFILE_HEADER_SIZE, uint32_t(playerCount) * PLAYER_RECORD_BYTES)) {
        bad = Tx(TX_3h_unexpend);
    }
    if (!bad) {
        layoutBytes = uint32_t(file.ReadInt());
        if (layoutBytes > SPR_LAYOUT_MAX_BYTES || !file.Holds(layoutBytes, 1)) {
            bad = Tx(TX_3a_corruptf);
        } else {
            layout = file.readPos;
            file.Skip(int32_t(layoutBytes));
            firstPacket = Position(file);
            if (!file.Holds(4, 1)) bad = Tx(TX_3h_unexpend);
        }
    }
    if (bad) {
        Close();
        errorText = bad;
    }
    return bad;
}

void SprReader::Close() {
    file.Close();
    layout = nullptr;
    layoutBytes = 0;
}

void SprReader::Rewind() {
    if (IsOpen()) SeekRead(file, firstPacket);
    errorText = nullptr;
}

uint32_t SprReader::MeasureLength(uint32_t startStep) {
    if (!IsOpen()) return 0;
    SeekRead(file, firstPacket);
    // Stamps carry the low 16 bits of the step; a packet stamped before the
    // last one (queued with a delay) does not move the count back.
    uint32_t step = startStep;
    auto advance = [&step](uint16_t stamp) {
        const int16_t ahead = int16_t(uint16_t(stamp - uint16_t(step & 0xFFFF)));
        if (ahead > 0) step += uint32_t(ahead);
    };
    for (;;) {
        StreamHead head;
        if (!ReadStreamHead(file, &head)) break;
        if (head.kind == SPR_END) {
            if (head.time != 0) advance(head.time);
            break;
        }
        advance(head.time);
        int length = head.arg;
        if (head.kind == SPR_SYNC) {
            length = 4;
        } else if (head.kind == SPR_CONTROLS) {
            if (!file.Holds(1, 1)) break;
            length = 4 * file.ReadByte();
            SeekRead(file, Position(file) - 1);
        } else if (head.kind != SPR_TEXT && head.kind != SPR_GAME_PACKET) {
            length = 0;  // an unknown packet is its head alone
        }
        if (!file.Holds(length, 1)) break;
        file.Skip(length);
    }
    SeekRead(file, firstPacket);
    return step - startStep;
}

int SprReader::ReadStep(uint32_t step, ReplayStep* out) {
    out->count = 0;
    if (!IsOpen()) return Fail(errorText ? errorText : Tx(TX_3a_corruptf));
    const uint16_t want = uint16_t(step & 0xFFFF);
    for (;;) {
        StreamHead head;
        if (!ReadStreamHead(file, &head)) {
            out->count = 0;
            return Fail(Tx(TX_3h_unexpend));
        }
        const uint32_t at = head.at;
        const uint16_t s = head.time;
        const uint8_t type = head.kind, arg = head.arg;
        if (type == SPR_END) {
            SeekRead(file, at);  // the end stays pending
            // Ends with this step's packets (played first), or at once when
            // the end's step has passed.
            if (s == 0 || int16_t(uint16_t(s - want)) <= 0) return REPLAY_ENDED;
            return REPLAY_STEP_READ;
        }
        if (s != want) {
            SeekRead(file, at);
            return REPLAY_STEP_READ;
        }
        if (type != SPR_TEXT && type != SPR_GAME_PACKET && type != SPR_SYNC && type != SPR_CONTROLS) {
            noticeText = UnknownSprType();
            continue;
        }
        if (out->count >= REPLAY_STEP_PACKETS) {
            out->count = 0;
            return Fail(Tx(TX_3a_corruptf));
        }
        ReplayPacket& p = out->packets[out->count];
        p.kind = type;
        p.arg = 0;
        int length = arg;
        if (type == SPR_SYNC) {
            if (arg != 0) {
                out->count = 0;
                return Fail(Tx(TX_3a_corruptf));
            }
            length = 4;
        } else if (type == SPR_CONTROLS) {
            const int n = file.ReadByte();
            if (n < 1 || n > CAR_CONTROL_VALUES || arg >= playerCount) {
                out->count = 0;
                return Fail(Tx(TX_3a_corruptf));
            }
            p.arg = arg;
            SeekRead(file, Position(file) - 1);
            length = 4 * n;
        } else if (length < 1) {
            out->count = 0;
            return Fail(Tx(TX_3a_corruptf));
        }
        if (!file.Holds(length, 1)) {
            out->count = 0;
            return Fail(Tx(TX_3h_unexpend));
        }
        file.ReadBlock(p.bytes, uint32_t(length));
        p.length = uint16_t(length);
        bool ok = true;
        if (type == SPR_CONTROLS) {
            for (int i = 0; i < length / 4 && ok; ++i) {
                ok = (i == 0 || p.bytes[4 * i] == 0) && p.bytes[4 * i + 1] < CAR_CONTROL_VALUES;
            }
        } else if (type == SPR_TEXT) {
            ok = CheckReplayPacket(REPLAY_PATH_SPR_TEXT, p.bytes, length, 0) == 0;
        } else if (type == SPR_GAME_PACKET) {
            ok = CheckReplayPacket(REPLAY_PATH_SPR_GAME, p.bytes, length, 0) == 0;
        }
        if (!ok) {
            out->count = 0;
            return Fail(Tx(TX_3u_rplrefus));
        }
        ++out->count;
    }
}

bool SprReader::ReadPlayers(PlayerSlot* slots) {
    if (!IsOpen()) return false;
    DataFile mem;
    int32_t v = 0;
    if (!mem.OpenMemory(records, DATAFILE_HEADER_SIZE + uint32_t(playerCount) * PLAYER_RECORD_BYTES, &v)) {
        return playerCount == 0;
    }
    uint32_t key[4];
    SprSetupKey(block.randomValue, block.checkValue, key);
    const bool enciphered = block.checkValue != 0;
    for (int i = 0; i < playerCount; ++i) {
        if (!slots[i].ReadRecord(&mem, version, header.format, enciphered, key)) return false;
    }
    return true;
}

// ---- Multiplayer recorder ------------------------------------------------------------

bool MprRecorder::Begin(const char* path, const MprHeader& header, const MprRaceInfo& info) {
    Abandon();
    if (!file.CreateWriteSafe(nullptr, path, MPR_MAGIC, MPR_FILE_VERSION)) return false;
    file.WriteBlock(&header, sizeof header);
    MprRaceInfo* start = new MprRaceInfo(info);
    start->resultCount = 0;
    start->replayLength = 0;
    std::memset(start->results, 0, sizeof start->results);
    std::memset(start->skins, 0, sizeof start->skins);
    file.WriteBlock(start, sizeof *start);
    delete start;
    recording = !file.WriteFailed();
    streaming = false;
    if (!recording) file.Abandon();
    return recording;
}

void MprRecorder::WriteJoinPacket(const uint8_t* bytes, int length) {
    if (!recording || streaming || length < 4 || length > 256) return;
    file.WriteByte(length & 255);  // 0 stands for 256
    file.WriteBlock(bytes, uint32_t(length));
}

void MprRecorder::StartStream(uint32_t time) {
    if (!recording || streaming) return;
    file.WriteInt(int32_t(time));
    startTime = lastTime = time;
    streaming = true;
}

bool MprRecorder::Stamp(uint32_t time, uint8_t kind, uint8_t connection) {
    if (!streaming || int32_t(time - lastTime) < 0) return false;
    lastTime = time;
    file.WriteShort(int32_t(time & 0xFFFF));
    file.WriteByte(kind);
    file.WriteByte(connection);
    return true;
}

bool MprRecorder::WriteMessageList(uint32_t time, uint8_t conn, const uint8_t* bytes, int length) {
    if (length < 1 || length > 256 || !Stamp(time, MPR_MESSAGE_LIST, conn)) return false;
    file.WriteShort(length);
    file.WriteBlock(bytes, uint32_t(length));
    return true;
}

bool MprRecorder::WriteControl(uint32_t time, uint8_t conn, const uint8_t* bytes, int length) {
    if (length < 4 || length > 256 || !Stamp(time, MPR_CONTROL, conn)) return false;
    file.WriteShort(length);
    file.WriteBlock(bytes, uint32_t(length));
    return true;
}

bool MprRecorder::WritePosition(uint32_t time, uint8_t conn, const uint8_t bytes[MPR_POSITION_BYTES]) {
    if (!Stamp(time, MPR_POSITION, conn)) return false;
    file.WriteBlock(bytes, MPR_POSITION_BYTES);
    return true;
}

bool MprRecorder::End(uint32_t time, const MprRaceInfo& info) {
    if (!recording) return false;
    if (!streaming) StartStream(time);
    recording = streaming = false;
    if (int32_t(time - lastTime) < 0) time = lastTime;
    file.WriteShort(int32_t(time & 0xFFFF));
    file.WriteByte(MPR_END);
    file.WriteByte(0);
    const int results = info.resultCount > MPR_RESULTS ? MPR_RESULTS : info.resultCount;
    SeekWrite(file, MPR_RESULTS_UPDATE_OFFSET);
    file.WriteByte(info.configuration);
    file.WriteByte(info.configurationFlags);
    file.WriteByte(info.lighting);
    file.WriteByte(results);
    file.WriteInt(int32_t(time - startTime));
    file.WriteBlock(info.results, uint32_t(results) * sizeof(MprResultRecord));
    SeekWrite(file, MPR_RACE_INFO_OFFSET + offsetof(MprRaceInfo, skins));
    file.WriteBlock(info.skins, sizeof info.skins);
    return file.Close();
}

void MprRecorder::Abandon() {
    if (file.IsOpen()) file.Abandon();
    recording = streaming = false;
}

// ---- Multiplayer reader ------------------------------------------------------------

bool ReadMprRaceInfo(DataFile& f, int format, MprRaceInfo* info) {
    if (format >= MPR_FORMAT_RESULTS80) return f.ReadBlock(info, sizeof *info);
    // Older formats: 40 result records of 64 bytes and 64 skin entries,
    // whose results are not read back.
    std::memset(info, 0, sizeof *info);
    return f.ReadBlock(info, offsetof(MprRaceInfo, results)) && f.Skip(MPR_RESULTS * MPR_OLD_RESULT_BYTES) &&
           f.ReadBlock(info->skins, MPR_OLD_SKIN_ENTRIES * REPLAY_SKIN_BYTES);
}

int MprReader::Fail(const char* text) {
    errorText = text;
    return REPLAY_BAD;
}

const char* MprReader::Open(const char* path) {
    Close();
    errorText = nullptr;
    if (const char* why = OpenReplayStream(file, path, MPR_MAGIC, &version)) return errorText = why;
    info = new MprRaceInfo{};
    join = new ReplayPacket[MPR_JOIN_MAX_PACKETS];
    const char* bad = nullptr;
    if (!file.ReadBlock(&header, sizeof header)) {
        bad = Tx(TX_3h_unexpend);
    } else if ((bad = CheckReplayFormat(header.format, MPR_FORMAT, MPR_FORMAT_OLDEST, version,
                                        MPR_FILE_VERSION))) {
    } else if (version != MPR_FILE_VERSION) {
        bad = Tx(TX_3a_obsolvid);
    } else if (!ReadMprRaceInfo(file, header.format, info)) {
        bad = Tx(TX_3h_unexpend);
    } else if (header.format < MPR_FORMAT && !OnFirstTrack(info->trackName)) {
        bad = Tx(TX_3a_obsolvid);
    } else if (info->resultCount > MPR_RESULTS || info->playerCount > SPR_MAX_PLAYERS) {
        bad = Tx(TX_3a_filenohc);
    }
    // The join state, up to and including the session state.
    bool ended = false;
    while (!bad && !ended) {
        const int b = file.ReadByte();
        const int length = b == 0 ? 256 : b;
        if (b < 0 || !file.Holds(length, 1)) {
            bad = Tx(TX_3h_unexpend);
            break;
        }
        if (length < 4 || joinCount >= MPR_JOIN_MAX_PACKETS) {
            bad = Tx(TX_3a_corruptf);
            break;
        }
        ReplayPacket& p = join[joinCount];
        file.ReadBlock(p.bytes, uint32_t(length));
        p.kind = p.bytes[0];
        p.arg = 0;
        p.length = uint16_t(length);
        if (CheckReplayPacket(REPLAY_PATH_MPR_JOIN, p.bytes, length, 0) != 0) {
            bad = Tx(TX_3u_rplrefus);
            break;
        }
        ++joinCount;
        ended = p.bytes[0] == 19;  // the session state closes the join state
    }
    if (!bad) {
        if (!file.Holds(8, 1)) {
            bad = Tx(TX_3h_unexpend);
        } else {
            startTime = uint32_t(file.ReadInt());
            firstPacket = Position(file);
        }
    }
    if (bad) {
        Close();
        errorText = bad;
    }
    return bad;
}

void MprReader::Close() {
    file.Close();
    delete info;
    info = nullptr;
    delete[] join;
    join = nullptr;
    joinCount = 0;
}

void MprReader::Rewind() {
    if (IsOpen()) SeekRead(file, firstPacket);
    errorText = nullptr;
}

int MprReader::ReadStep(uint32_t time, ReplayStep* out) {
    out->count = 0;
    if (!IsOpen()) return Fail(errorText ? errorText : Tx(TX_3a_corruptf));
    const uint16_t want = uint16_t(time & 0xFFFF);
    for (;;) {
        StreamHead head;
        if (!ReadStreamHead(file, &head)) {
            out->count = 0;
            return Fail(Tx(TX_3h_unexpend));
        }
        const uint32_t at = head.at;
        const uint16_t t = head.time;
        const uint8_t kind = head.kind, conn = head.arg;
        if (kind == MPR_END) {
            SeekRead(file, at);
            if (t == 0 || int16_t(uint16_t(t - want)) <= 0) return REPLAY_ENDED;
            return REPLAY_STEP_READ;
        }
        if (t != want) {
            SeekRead(file, at);
            return REPLAY_STEP_READ;
        }
        if (kind != MPR_MESSAGE_LIST && kind != MPR_CONTROL && kind != MPR_POSITION) {
            out->count = 0;
            return Fail(Tx(TX_3u_unkmprpk));
        }
        if (out->count >= REPLAY_STEP_PACKETS || conn >= MPR_CONNECTIONS) {
            out->count = 0;
            return Fail(Tx(TX_3a_corruptf));
        }
        ReplayPacket& p = out->packets[out->count];
        p.kind = kind;
        p.arg = conn;
        int length = MPR_POSITION_BYTES;
        if (kind != MPR_POSITION) {
            if (!file.Holds(2, 1)) {
                out->count = 0;
                return Fail(Tx(TX_3h_unexpend));
            }
            length = file.ReadShort() & 0xFFFF;
            if (length < (kind == MPR_CONTROL ? 4 : 1) || length > 256) {
                out->count = 0;
                return Fail(Tx(TX_3a_corruptf));
            }
        }
        if (!file.Holds(length, 1)) {
            out->count = 0;
            return Fail(Tx(TX_3h_unexpend));
        }
        file.ReadBlock(p.bytes, uint32_t(length));
        p.length = uint16_t(length);
        bool ok = true;
        if (kind == MPR_CONTROL) {
            ok = CheckReplayPacket(REPLAY_PATH_MPR_CONTROL, p.bytes, length, conn) == 0;
        } else if (kind == MPR_MESSAGE_LIST) {
            // Every message of the list: a length byte and that many bytes.
            for (int i = 0; i < length && ok;) {
                const int n = p.bytes[i];
                ok = n >= 1 && i + 1 + n <= length &&
                     CheckReplayPacket(REPLAY_PATH_MPR_MESSAGE, p.bytes + i + 1, n, conn) == 0;
                i += 1 + n;
            }
        }
        if (!ok) {
            out->count = 0;
            return Fail(Tx(TX_3u_rplrefus));
        }
        ++out->count;
    }
}

// ---- Names and saving --------------------------------------------------------------

void MakeSprBaseName(char* out, int size, const char* base, const char* trackCode, const char* carCode,
                     uint32_t bestHotLap, const char* finishText) {
    char name[25] = {};
    if (base) StripColours(name, base, 24, 0);
    name[24] = 0;
    int n = name[0] ? std::snprintf(out, size_t(size), "%s_%s", name, trackCode)
                    : std::snprintf(out, size_t(size), "%s", trackCode);
    auto append = [&](const char* text) {
        if (n >= 0 && n < size) n += std::snprintf(out + n, size_t(size - n), "_%s", text);
    };
    if (carCode && carCode[0]) append(carCode);
    if (bestHotLap) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u%02u%02u", bestHotLap / 6000, (bestHotLap % 6000) / 100,
                      bestHotLap % 100);
        append(digits);
    } else if (finishText && finishText[0]) {
        append(finishText);
    }
}

void MakeMprBaseName(char* out, int size, const char* trackCode, int raceState, int qualifyingMinutes,
                     int laps, int hours, int players, int results) {
    if (raceState == 2) {
        std::snprintf(out, size_t(size), "%s_qual_%dM_%dR_%dQ", trackCode, qualifyingMinutes, players,
                      results);
    } else if (raceState == 1 && laps > 0) {
        std::snprintf(out, size_t(size), "%s_race_%dL_%dR_%dF", trackCode, laps, players, results);
    } else if (raceState == 1) {
        std::snprintf(out, size_t(size), "%s_race_%dH_%dR_%dF", trackCode, hours, players, results);
    } else {
        std::snprintf(out, size_t(size), "%s_%dR", trackCode, players);
    }
}

const char* SaveReplayAs(const char* tempPath, const char* folder, const char* name, const char* ext,
                         bool overwrite, char* saved) {
    saved[0] = 0;
    char clean[256];
    std::snprintf(clean, sizeof clean, "%s", name ? name : "");
    for (char* c = clean; *c; ++c) {
        if (FileCharToEscape(*c)) *c = '_';
    }
    char candidate[300];
    char path[600];
    for (int k = 1;; ++k) {
        if (k == 1)
            std::snprintf(candidate, sizeof candidate, "%s", clean);
        else
            std::snprintf(candidate, sizeof candidate, "%s_%d", clean, k);
        const size_t len = std::strlen(candidate);
        if (len < 1 || len > size_t(REPLAY_NAME_MAX)) return Tx(TX_3a_namelong);
        std::snprintf(path, sizeof path, "%s/%s%s", folder, candidate, ext);
        if (!FileExists(path)) break;
        if (overwrite) {
            plat::RemoveFile(path);
            break;
        }
    }
    if (!FileExists(tempPath)) return Tx(TX_3a_notfound);
    errno = 0;
    if (!plat::RenameReplace(tempPath, path)) {
        if (errno == EACCES || errno == EPERM) return Tx(TX_3a_accesden);
        if (errno == EINVAL) return Tx(TX_3a_invalchr);
        return Tx(TX_3a_unknowne);
    }
    std::snprintf(saved, REPLAY_NAME_MAX + 1, "%s", candidate);
    return nullptr;
}

// ---- Multiplayer recording stashes ---------------------------------------------------

void MprStash::Reset(MprRecorder* to, uint32_t startTime) {
    recorder = to;
    active = false;
    lastWritten = int64_t(startTime) - 1;
    gameCount = positionCount = 0;
    outOfSpace = false;
    lastNotice = nullptr;
}

void MprStash::Notice(const char* text) {
    lastNotice = text;
    Log(text);
}

void MprStash::Stash(uint32_t time, uint8_t kind, uint8_t conn, const uint8_t* bytes, int length) {
    if (length < 1 || length > 256) return;
    // A time already written out (none come so from the packet flow) is
    // played at the next time rather than lost.
    if (int16_t(uint16_t(time) - uint16_t(lastWritten)) <= 0) time = uint32_t(lastWritten + 1);
    if (gameCount >= MPR_GAME_STASH) {
        Notice("Warning : GamePStash is full");
        while (gameCount >= MPR_GAME_STASH) FlushNextTime();
    }
    MprStashEntry& e = game[gameCount++];
    e.time = uint16_t(time);
    e.kind = kind;
    e.connection = conn;
    e.length = uint32_t(length);
    std::memcpy(e.bytes, bytes, size_t(length));
}

void MprStash::StashMessageList(uint32_t time, uint8_t conn, const uint8_t* bytes, int length) {
    active = true;
    Stash(time, MPR_MESSAGE_LIST, conn, bytes, length);
}

void MprStash::StashGamePacket(uint32_t time, uint8_t conn, const uint8_t* bytes, int length) {
    if (active) Stash(time, MPR_CONTROL, conn, bytes, length);
}

void MprStash::StashPosPacket(uint32_t time, uint8_t conn, const uint8_t bytes[MPR_POSITION_BYTES]) {
    if (!active) return;
    if (int16_t(uint16_t(time) - uint16_t(lastWritten)) <= 0) {
        Notice("Pos packet too late for MPR");
        return;
    }
    if (positionCount >= MPR_POSITION_STASH) {
        if (!outOfSpace) Notice("MP Replay : Out of stash space");
        outOfSpace = true;
        return;
    }
    MprPositionEntry& e = positions[positionCount++];
    e.time = uint16_t(time);
    e.kind = MPR_POSITION;
    e.connection = conn;
    std::memcpy(e.bytes, bytes, MPR_POSITION_BYTES);
    if (outOfSpace && positionCount < MPR_POSITION_RECOVERED) {
        Notice("MP Replay : Stash space recovered");
        outOfSpace = false;
    }
}

void MprStash::FlushNextTime() {
    const uint32_t full = uint32_t(lastWritten + 1);
    const uint16_t t = uint16_t(full);
    int kept = 0;
    for (int i = 0; i < gameCount; ++i) {
        const MprStashEntry& e = game[i];
        if (e.time != t) {
            game[kept++] = e;
            continue;
        }
        if (!recorder) continue;
        if (e.kind == MPR_MESSAGE_LIST)
            recorder->WriteMessageList(full, e.connection, e.bytes, int(e.length));
        else
            recorder->WriteControl(full, e.connection, e.bytes, int(e.length));
    }
    gameCount = kept;
    for (int i = 0; i < positionCount;) {
        if (positions[i].time != t) {
            ++i;
            continue;
        }
        if (recorder) recorder->WritePosition(full, positions[i].connection, positions[i].bytes);
        positions[i] = positions[--positionCount];  // the last entry moves into its place
    }
    lastWritten = full;
}

void MprStash::FlushAll() {
    // Bounded: every call writes one time, and a stashed time is at most
    // 65535 times ahead.
    for (int guard = 0; (gameCount || positionCount) && guard < 65536; ++guard) FlushNextTime();
}
