/*
 * Keeps every block in one process-wide map from an integer key to its bytes and lock count, and
 * the key cast to a pointer is the handle. GlobalAlloc takes the next key, GlobalLock and
 * GlobalUnlock move the block's lock count, and GlobalFree erases the entry. Each other call looks
 * the handle up first, so a handle not in the map gets null, 0 or FALSE. An optional hook,
 * consulted before allocating or locking, can make either fail.
 */
#include "platform/global_memory.h"

#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct Block {
  std::vector<unsigned char> bytes;
  int locks = 0;
};

struct GlobalRegistry {
  std::map<std::uintptr_t, Block> blocks;
  // Starts at 1 so that no handle is ever null, which GlobalAlloc uses for failure.
  std::uintptr_t nextHandle = 1;
  GlobalFailureHook failure;
};

GlobalRegistry& Registry() {
  static GlobalRegistry registry;
  return registry;
}

Block* Find(HGLOBAL block) {
  auto& blocks = Registry().blocks;
  auto it = blocks.find(reinterpret_cast<std::uintptr_t>(block));
  return it == blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, std::size_t bytes) {
  GlobalRegistry& registry = Registry();
  // The hook is asked with lock false before any memory is taken, so a refused allocation uses no
  // key.
  if (registry.failure && registry.failure(false, bytes)) return nullptr;
  Block block;
  try {
    // Zeros are written whatever the flags say. A size too large for a vector throws, and both
    // exceptions become a null handle.
    block.bytes.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  const std::uintptr_t key = registry.nextHandle++;
  registry.blocks.emplace(key, std::move(block));
  return reinterpret_cast<HGLOBAL>(key);
}

void* GlobalLock(HGLOBAL handle) {
  Block* block = Find(handle);
  if (block == nullptr) return nullptr;
  GlobalRegistry& registry = Registry();
  // A refused lock returns before the count moves, so it needs no matching unlock.
  if (registry.failure && registry.failure(true, block->bytes.size())) return nullptr;
  ++block->locks;
  // A vector of no bytes has no storage: hand out the block object's own
  // address, which is valid and reads as nothing.
  return block->bytes.empty() ? static_cast<void*>(block) : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Block* block = Find(handle);
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL handle) {
  const Block* block = Find(handle);
  return block == nullptr ? 0 : block->bytes.size();
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  return Registry().blocks.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0 ? nullptr
                                                                                : handle;
}

int LiveGlobalCount() { return static_cast<int>(Registry().blocks.size()); }

void SetGlobalFailureHook(GlobalFailureHook hook) { Registry().failure = std::move(hook); }
