// Asking for memory ahead of its use: a walk over many records that lie apart in memory otherwise waits
// for each of them in turn.
#pragma once

#include <cstddef>

namespace orvelle {

// Has the cache lines of OBJECT fetched, without waiting for them.
template<class T>
void Prefetch(const T& object) {
    constexpr std::size_t CacheLine = 64;
    const char* const bytes = reinterpret_cast<const char*>(&object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += CacheLine)
        __builtin_prefetch(bytes + offset);
}

} // namespace orvelle
