#pragma once
// Two small lists the multiplayer code keeps on disk: the host's bans (user
// names that may not join, each with the time of the ban and its length,
// expiring by themselves) in data\misc\bans.ban, and the guest's stored host
// passwords (the password last used for each host, keyed by a checksum of
// the host's name or address) in data\misc\ssp.bin. Both live in memory and
// are written after every change, through a temporary renamed over the file
// and readable by their owner only.
#include <cstdint>

struct ConnRecord;

// ---- Bans -------------------------------------------------------------------------

constexpr int BAN_NAME_BYTES = 24;
constexpr int BANS_MAX = 400;
constexpr int BAN_FILE_VERSION = 246;
constexpr uint64_t BAN_HOUR = 36000000000ull;  // one hour in 100-ns units
constexpr int BAN_DAYS_MAX = 255;              // the longest ban a host can give
constexpr const char* BAN_FILE = "data\\misc\\bans.ban";

// One ban, as in memory and in the file.
struct BanRecord {
    char userName[BAN_NAME_BYTES];  // at most 23 characters
    uint64_t time;                  // when it was given: 100-ns units since 1601, UTC
    uint32_t hours;                 // 12, or 24 x days
    uint32_t reserved;
};
static_assert(sizeof(BanRecord) == 40);

struct BanListRec {
    BanRecord bans[BANS_MAX];
    int32_t count;
};
extern BanListRec BanList;

// Reads the ban file, then drops the expired bans. A missing file leaves
// the list as it is; a damaged one empties it ("File is corrupted :").
void LoadBans();
// Writes the list; a file that cannot be written keeps its old contents.
void SaveBans();
// Drops every ban older than its length; the rest keep their order.
void ExpireBans();
void RemoveBanAt(int index);
// Bans a user for days (0: 12 hours; more than BAN_DAYS_MAX days are
// BAN_DAYS_MAX): a name already banned gets the new time and length in
// place; a full list drops its oldest ban. Saves.
void AddBan(const char* userName, int days);
// Drops every ban of that name (read from the file first), saves.
void UnbanUser(const char* userName);
// The ban file read again, then whether the name is banned.
bool IsUserBanned(const char* userName);
// The hours of a ban of days (12 for 0, limited to BAN_DAYS_MAX days).
uint32_t BanHours(int days);
// The time left of a ban at now (0 when it has run out).
uint64_t BanTimeLeft(const BanRecord& ban, uint64_t now);

// Kicks (ban false) or bans a user of the session: a ban is recorded first
// and announced; then, starting at the connection record given (none: no
// connection is touched), the first admitted record of that user name has
// its connection leave with reason 4 (banned) or 3 (kicked).
void BanUser(const char* userName, bool ban, int days, ConnRecord* record);

// ---- Stored host passwords ----------------------------------------------------------

constexpr int STORED_PASSWORD_BYTES = 16;
constexpr const char* STORED_PASSWORD_FILE = "data\\misc\\ssp.bin";

struct StoredPassword {
    uint32_t key;
    char password[STORED_PASSWORD_BYTES];  // at most 15 characters
};
static_assert(sizeof(StoredPassword) == 20);

struct StoredPasswordListRec {
    StoredPassword* records;  // count records, allocated to fit
    int32_t count;
};
extern StoredPasswordListRec StoredPasswords;

// The key of a host: by its name (a join through the master server), the
// name upper-cased; else "address:port" as typed. The running checksum of
// that text from 0.
uint32_t StoredPasswordKey(bool byName, const char* hostName, const char* address, const char* port);
void LoadStoredPasswords();
void SaveStoredPasswords();
StoredPassword* FindStoredPassword(uint32_t key);
// The join screen's password field (16 bytes): cleared, then filled with
// the host's stored password when there is one.
void LookUpStoredPassword(uint32_t key, char field[STORED_PASSWORD_BYTES]);
// The field stored for the host: a known host gets the new password, or
// loses its record when the field is empty; an unknown one is added. Saves.
void StorePassword(uint32_t key, const char* field);
// Forgets every stored password (the caller saves).
void ClearStoredPasswords();
