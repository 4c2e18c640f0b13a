// The host's ban list and the guest's stored host passwords.
#include "net/bans.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/datafile.h"
#include "base/services.h"
#include "base/text.h"
#include "net/connections.h"
#include "net/master.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/wallclock.h"
#include "shell/messagelist.h"

BanListRec BanList;
StoredPasswordListRec StoredPasswords;

namespace {

constexpr const char* kBanMagic = "VKRBAN";
constexpr const char* kPasswordMagic = "VKRSSP";
constexpr int kPasswordVersion = 0;
// The master server is told of a ban by its packet type 3.
constexpr int kMasterBanReport = 3;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }

void Corrupted(const char* file) { MsgErrorDetail("File is corrupted :", file, ErrorColour()); }

// Opens a list file for reading; false (with the reader's own message)
// when it is missing or refused.
bool OpenList(DataFile* s, const char* file, const char* magic, int highest) {
    if (!FileExists(file)) return false;
    int32_t version = 0;
    if (const char* error = s->OpenCheckHeader(file, magic, &version, highest)) {
        MsgErrorDetail(error, file, ErrorColour());
        return false;
    }
    return true;
}

// Creates a list file through its temporary, restricted to its owner
// before anything but the header is in it.
bool CreateList(DataFile* s, const char* file, const char* magic, int version) {
    if (!s->CreateWriteSafe(nullptr, file, magic, version)) {
        MsgErrorDetail("Could not create file :", file, ErrorColour());
        return false;
    }
    if (!plat::MakeOwnerOnly(s->safeFile.temp)) {
        s->Abandon();
        MsgErrorDetail("Could not create file :", file, ErrorColour());
        return false;
    }
    return true;
}

void Finish(DataFile* s, const char* file) {
    if (!s->Close()) MsgErrorDetail("Could not write file :", file, ErrorColour());
}

int FindBan(const char* userName) {
    for (int i = 0; i < BanList.count; ++i)
        if (CompareNoCase(BanList.bans[i].userName, userName) == 0) return i;
    return -1;
}

}  // namespace

// ---- Bans ---------------------------------------------------------------------------

void LoadBans() {
    DataFile s;
    if (!OpenList(&s, BAN_FILE, kBanMagic, BAN_FILE_VERSION)) return;
    const int32_t reserved = s.ReadInt();
    int32_t count = s.ReadInt();
    if (reserved != 0 || count < 0) {
        Corrupted(BAN_FILE);
        BanList.count = 0;
        s.Close();
        return;
    }
    if (count > BANS_MAX) count = BANS_MAX;
    // A file cut short holds only the records that are whole.
    const int64_t whole = s.BytesLeft() / int64_t(sizeof(BanRecord));
    if (count > whole) count = int32_t(whole);
    s.ReadBlock(BanList.bans, uint32_t(count) * sizeof(BanRecord));
    BanList.count = count;
    for (int i = 0; i < count; ++i) BanList.bans[i].userName[BAN_NAME_BYTES - 1] = 0;
    s.Close();
    ExpireBans();
}

void SaveBans() {
    DataFile s;
    if (!CreateList(&s, BAN_FILE, kBanMagic, BAN_FILE_VERSION)) return;
    s.WriteInt(0);
    s.WriteInt(BanList.count);
    for (int i = 0; i < BanList.count; ++i) {
        const BanRecord& b = BanList.bans[i];
        s.WriteString(b.userName, BAN_NAME_BYTES);
        s.WriteInt(int32_t(uint32_t(b.time)));
        s.WriteInt(int32_t(uint32_t(b.time >> 32)));
        s.WriteInt(int32_t(b.hours));
        s.WriteInt(0);
    }
    Finish(&s, BAN_FILE);
}

void ExpireBans() {
    const uint64_t now = plat::WallFileTimeNow();
    int kept = 0;
    for (int i = 0; i < BanList.count; ++i) {
        const BanRecord& b = BanList.bans[i];
        // A ban given "later" than now (the clock was put back) has not run.
        const bool expired = now > b.time && now - b.time > uint64_t(b.hours) * BAN_HOUR;
        if (!expired) BanList.bans[kept++] = b;
    }
    BanList.count = kept;
}

void RemoveBanAt(int index) {
    if (index < 0 || index >= BanList.count) return;
    std::memmove(&BanList.bans[index], &BanList.bans[index + 1],
                 size_t(BanList.count - index - 1) * sizeof(BanRecord));
    --BanList.count;
}

uint32_t BanHours(int days) {
    if (days <= 0) return 12;
    if (days > BAN_DAYS_MAX) days = BAN_DAYS_MAX;
    return uint32_t(24 * days);
}

uint64_t BanTimeLeft(const BanRecord& ban, uint64_t now) {
    const uint64_t end = ban.time + uint64_t(ban.hours) * BAN_HOUR;
    return end > now ? end - now : 0;
}

void AddBan(const char* userName, int days) {
    if (!userName) return;
    ExpireBans();
    const uint64_t now = plat::WallFileTimeNow();
    const int known = FindBan(userName);
    if (known >= 0) {
        BanList.bans[known].time = now;
        BanList.bans[known].hours = BanHours(days);
    } else {
        if (BanList.count >= BANS_MAX) RemoveBanAt(0);
        BanRecord& b = BanList.bans[BanList.count++];
        std::memset(&b, 0, sizeof b);
        SafeCopy(b.userName, userName, BAN_NAME_BYTES);
        b.time = now;
        b.hours = BanHours(days);
    }
    SaveBans();
}

void UnbanUser(const char* userName) {
    if (!userName) return;
    LoadBans();
    for (int i = BanList.count - 1; i >= 0; --i)
        if (CompareNoCase(BanList.bans[i].userName, userName) == 0) RemoveBanAt(i);
    SaveBans();
}

bool IsUserBanned(const char* userName) {
    if (!userName) return false;
    LoadBans();
    return FindBan(userName) >= 0;
}

void BanUser(const char* userName, bool ban, int days, ConnRecord* record) {
    if (!userName) return;
    if (days < 0) days = 0;
    if (days > BAN_DAYS_MAX) days = BAN_DAYS_MAX;
    if (ban) {
        LoadBans();
        AddBan(userName, days);
        char line[64];
        if (days == 0)
            SafeCopy(line, "12 hour ban imposed on user name", sizeof line);
        else if (days == 1)
            SafeCopy(line, "User is banned for 1 day", sizeof line);
        else
            std::snprintf(line, sizeof line, "User is banned for %d days", days);
        MsgBeep(line);
        const int c = FindConnByUserName(userName);
        if (c > 0 && Session.connections[c].masterId && Session.masterReports) {
            uint8_t data[4];
            plat::StoreLe32(data, Session.connections[c].masterId);
            SendMasterPacket(kMasterBanReport, data, 4);
        }
    }
    if (!record) return;
    const int from = int(record - ConnTable.records);
    if (from < 0 || from >= ConnTable.admitted) return;
    for (int at = from; at < ConnTable.admitted; ++at) {
        const ConnRecord& r = ConnTable.records[at];
        const int c = r.connectionNumber;
        // The record's own name, or its connection's in the session.
        const bool named = CompareNoCase(r.userName, userName) == 0 ||
                           (!r.userName[0] && c < SESSION_CONNECTIONS &&
                            CompareNoCase(Session.connections[c].userName, userName) == 0);
        if (!named) continue;
        if (c >= 1 && c < SessionConnCount()) Session.connections[c].leaveReason = ban ? LEAVE_BANNED : LEAVE_KICKED;
        return;
    }
}

// ---- Stored host passwords -------------------------------------------------------------

uint32_t StoredPasswordKey(bool byName, const char* hostName, const char* address, const char* port) {
    char text[64];
    if (byName) {
        SafeCopy(text, hostName ? hostName : "", sizeof text);
        for (char* p = text; *p; ++p) *p = char(UpperChar(uint8_t(*p)));
    } else {
        std::snprintf(text, sizeof text, "%s:%s", address ? address : "", port ? port : "");
    }
    return CrcAddString(0, text);
}

void ClearStoredPasswords() {
    std::free(StoredPasswords.records);
    StoredPasswords.records = nullptr;
    StoredPasswords.count = 0;
}

void LoadStoredPasswords() {
    DataFile s;
    if (!OpenList(&s, STORED_PASSWORD_FILE, kPasswordMagic, kPasswordVersion)) return;
    int32_t count = s.ReadInt();
    ClearStoredPasswords();
    if (count < 0) {
        Corrupted(STORED_PASSWORD_FILE);
        s.Close();
        return;
    }
    const int64_t whole = s.BytesLeft() / int64_t(sizeof(StoredPassword));
    if (count > whole) count = int32_t(whole);
    if (count > 0) {
        StoredPasswords.records = static_cast<StoredPassword*>(std::calloc(size_t(count), sizeof(StoredPassword)));
        if (!StoredPasswords.records) {
            s.Close();
            return;
        }
        for (int i = 0; i < count; ++i) {
            StoredPassword& r = StoredPasswords.records[i];
            r.key = uint32_t(s.ReadInt());
            s.ReadBlock(r.password, STORED_PASSWORD_BYTES);
            r.password[STORED_PASSWORD_BYTES - 1] = 0;
        }
        StoredPasswords.count = count;
    }
    s.Close();
}

void SaveStoredPasswords() {
    DataFile s;
    if (!CreateList(&s, STORED_PASSWORD_FILE, kPasswordMagic, kPasswordVersion)) return;
    s.WriteInt(StoredPasswords.count);
    for (int i = 0; i < StoredPasswords.count; ++i) {
        s.WriteInt(int32_t(StoredPasswords.records[i].key));
        s.WriteString(StoredPasswords.records[i].password, STORED_PASSWORD_BYTES);
    }
    Finish(&s, STORED_PASSWORD_FILE);
}

StoredPassword* FindStoredPassword(uint32_t key) {
    for (int i = 0; i < StoredPasswords.count; ++i)
        if (StoredPasswords.records[i].key == key) return &StoredPasswords.records[i];
    return nullptr;
}

void LookUpStoredPassword(uint32_t key, char field[STORED_PASSWORD_BYTES]) {
    std::memset(field, 0, STORED_PASSWORD_BYTES);
    if (StoredPasswords.count == 0) return;
    if (const StoredPassword* r = FindStoredPassword(key)) SafeCopy(field, r->password, STORED_PASSWORD_BYTES);
}

void StorePassword(uint32_t key, const char* field) {
    const char* password = field ? field : "";
    if (StoredPassword* r = FindStoredPassword(key)) {
        if (password[0]) {
            std::memset(r->password, 0, STORED_PASSWORD_BYTES);
            SafeCopy(r->password, password, STORED_PASSWORD_BYTES);
        } else if (StoredPasswords.count == 1) {
            ClearStoredPasswords();
        } else {
            const int at = int(r - StoredPasswords.records);
            std::memmove(r, r + 1, size_t(StoredPasswords.count - at - 1) * sizeof(StoredPassword));
            --StoredPasswords.count;
        }
    } else {
        void* grown = std::realloc(StoredPasswords.records, size_t(StoredPasswords.count + 1) * sizeof(StoredPassword));
        if (grown) {
            StoredPasswords.records = static_cast<StoredPassword*>(grown);
            StoredPassword& n = StoredPasswords.records[StoredPasswords.count++];
            std::memset(&n, 0, sizeof n);
            n.key = key;
            SafeCopy(n.password, password, STORED_PASSWORD_BYTES);
        }
    }
    SaveStoredPasswords();
}
