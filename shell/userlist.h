#pragma once
// The local user list: user names by their numbers, sorted by number, kept
// in data\misc\usr.bin ("VKRUSR" version 0) and written back only when it
// grew since it was read.
#include <cstdint>

struct UserListEntry {
    int32_t number;
    uint8_t zero[4];
    char name[24];  // at most 23 characters
};
static_assert(sizeof(UserListEntry) == 32);

struct UserList {
    int32_t count = 0;
    int32_t capacity = 0;
    UserListEntry* entries = nullptr;  // capacity entries, ascending numbers, no repeats
};
extern UserList LocalUsers;

constexpr const char* USER_LIST_FILE = "data\\misc\\usr.bin";
// Room kept beyond the entries read.
constexpr int USER_LIST_GROWTH = 64;
// Entries a file may hold (the reader refuses more).
constexpr int USER_LIST_MAX = 1 << 20;

void LoadUserList();
// Writes the file when entries were added since it was read. Result false
// when it had to be written and could not be.
bool SaveUserList();
void FreeUserList();
void SaveAndFreeUserList();
UserListEntry* FindUserById(int32_t number);
// Inserts a number that is not in the list yet, with the name cut to 23
// characters. Result false when there was no memory for it.
bool AddUser(int32_t number, const char* name);
