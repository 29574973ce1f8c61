// Global memory blocks: the handles that drag-and-drop data travels in.
//
// A block is allocated with a size and reached through its handle; its
// bytes are reached by locking it (each lock is matched by an unlock) and
// it is freed once, by whoever owns it at the time. Handles count up and are
// never reused, so a freed block's handle stays dead and every function
// refuses it.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/types.h"

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

// Allocation flags. Every block is movable here (it is reached only through
// its handle); GMEM_ZEROINIT fills it with zeros, and without it the bytes
// are zeros as well, since nothing should ever read a stranger's memory.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Null when the memory cannot be had (or the failure hook says so).
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's first byte, or null for a handle that is not live (or when the
// failure hook refuses the lock). A block of 0 bytes locks to a valid pointer
// to nothing.
void* GlobalLock(HGLOBAL block);
// FALSE when the block is no longer locked after this unlock (or was not).
BOOL GlobalUnlock(HGLOBAL block);
// 0 for a handle that is not live.
std::size_t GlobalSize(HGLOBAL block);
// Null when freed; the handle itself when it was not live.
HGLOBAL GlobalFree(HGLOBAL block);

// Number of live blocks, for leak checks in tests.
int LiveGlobalCount();

// Tests make allocations or locks fail: the hook answers true for an
// allocation of bytes (lock false) or a lock (lock true) that must fail. An
// empty hook lets everything through.
using GlobalFailureHook = std::function<bool(bool lock, std::size_t bytes)>;
void SetGlobalFailureHook(GlobalFailureHook hook);
