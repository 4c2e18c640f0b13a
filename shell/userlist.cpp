#include "shell/userlist.h"

#include <cstdlib>
#include <cstring>

#include "base/datafile.h"
#include "base/text.h"

UserList LocalUsers;

namespace {

constexpr const char* kMagic = "VKRUSR";

bool Grow(int32_t capacity) {
    void* more = std::realloc(LocalUsers.entries, sizeof(UserListEntry) * static_cast<size_t>(capacity));
    if (!more) return false;
    LocalUsers.entries = static_cast<UserListEntry*>(more);
    LocalUsers.capacity = capacity;
    return true;
}

// A file's entries must be in ascending order without repeats, or the
// search could not find them.
bool Ascending(const UserListEntry* entries, int32_t count) {
    for (int32_t i = 1; i < count; ++i)
        if (entries[i].number <= entries[i - 1].number) return false;
    return true;
}

}  // namespace

void LoadUserList() {
    FreeUserList();
    DataFile file;
    int32_t version = 0;
    if (file.OpenRead(nullptr, USER_LIST_FILE, kMagic, &version, 0, false)) {
        const int32_t count = file.ReadInt();
        file.ReadInt();  // reserved
        if (count > 0 && count <= USER_LIST_MAX && file.Holds(count, sizeof(UserListEntry)) &&
            Grow(count + USER_LIST_GROWTH)) {
            file.ReadBlock(LocalUsers.entries, sizeof(UserListEntry) * static_cast<uint32_t>(count));
            for (int32_t i = 0; i < count; ++i) LocalUsers.entries[i].name[23] = 0;
            if (Ascending(LocalUsers.entries, count)) { LocalUsers.count = count; }
        }
    }
    file.Close();
    if (!LocalUsers.entries || LocalUsers.count == 0) {
        if (LocalUsers.capacity != USER_LIST_GROWTH) {
            std::free(LocalUsers.entries);
            LocalUsers.entries = nullptr;
            LocalUsers.capacity = 0;
            Grow(USER_LIST_GROWTH);
        }
        LocalUsers.count = 0;
    }
}

bool SaveUserList() {
    if (LocalUsers.count <= 0 || LocalUsers.capacity == LocalUsers.count + USER_LIST_GROWTH) return true;
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, USER_LIST_FILE, kMagic, 0)) return false;
    file.WriteInt(LocalUsers.count);
    file.WriteInt(0);
    file.WriteBlock(LocalUsers.entries, sizeof(UserListEntry) * static_cast<uint32_t>(LocalUsers.count));
    return file.Close();
}

void FreeUserList() {
    std::free(LocalUsers.entries);
    LocalUsers.entries = nullptr;
    LocalUsers.count = 0;
    LocalUsers.capacity = 0;
}

void SaveAndFreeUserList() {
    SaveUserList();
    FreeUserList();
}

UserListEntry* FindUserById(int32_t number) {
    if (LocalUsers.count <= 0) return nullptr;
    int32_t lo = -1, hi = LocalUsers.count;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        UserListEntry* entry = &LocalUsers.entries[mid];
        if (entry->number == number) return entry;
        if (number < entry->number)
            hi = mid;
        else
            lo = mid;
    }
    return nullptr;
}

bool AddUser(int32_t number, const char* name) {
    if (LocalUsers.count >= LocalUsers.capacity && !Grow(LocalUsers.capacity + USER_LIST_GROWTH))
        return false;
    int32_t at = 0;
    while (at < LocalUsers.count && LocalUsers.entries[at].number <= number) ++at;
    std::memmove(&LocalUsers.entries[at + 1], &LocalUsers.entries[at],
                 sizeof(UserListEntry) * static_cast<size_t>(LocalUsers.count - at));
    UserListEntry* entry = &LocalUsers.entries[at];
    std::memset(entry, 0, sizeof *entry);
    entry->number = number;
    SafeCopy(entry->name, name ? name : "", sizeof entry->name);
    ++LocalUsers.count;
    if (LocalUsers.count == LocalUsers.capacity) {
        // Full: written and read again with room for more. When the file
        // cannot be written the list grows in memory instead, so that the
        // new entries are not lost by reading the old file back.
        if (SaveUserList())
            LoadUserList();
        else
            Grow(LocalUsers.capacity + USER_LIST_GROWTH);
    }
    return true;
}
