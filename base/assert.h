#pragma once
// VKR_ASSERT(condition): a check of an invariant of our own code, such as an
// index into one of our tables or a range that every caller guarantees. It
// is on in Debug and sanitizer builds (VKR_ASSERTS defined), where a failed
// check prints the condition with its file and line and aborts; elsewhere
// the condition is not evaluated (it is still compiled, so it stays valid).
//
// Input from files, packets and users is never checked this way: it keeps
// its clear refusal. An assert is for our own mistakes.
#if defined(VKR_ASSERTS)
[[noreturn]] void VkrAssertFailed(const char* condition, const char* file, int line);
#define VKR_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : VkrAssertFailed(#condition, __FILE__, __LINE__))
#else
#define VKR_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
