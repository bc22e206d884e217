// Runtime: freed storage blocks of one size, kept for the next allocation of that size.
#ifndef TARVO_KELBLOCKCACHE_H
#define TARVO_KELBLOCKCACHE_H

#include <cstddef>
#include <new>
#include <vector>

/// Whether this build runs under AddressSanitizer. Kept blocks would hide the use of
/// an ended object from it, so caches give every block back at once there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kelAddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kelAddressSanitizerBuild = true;
#else
inline constexpr bool kelAddressSanitizerBuild = false;
#endif
#else
inline constexpr bool kelAddressSanitizerBuild = false;
#endif

/// Up to `MaxBlocks` freed blocks of `Size` bytes, handed out again before new
/// storage is allocated: a loop that makes and ends objects in turn allocates nothing.
template <std::size_t Size, std::size_t MaxBlocks = 256>
class kelBlockCache
{
public:
    kelBlockCache() { m_Blocks.reserve(MaxBlocks); }
    kelBlockCache(const kelBlockCache&) = delete;
    kelBlockCache& operator=(const kelBlockCache&) = delete;

    void* Take()
    {
        if (m_Blocks.empty())
            return ::operator new(Size);
        void* block = m_Blocks.back();
        m_Blocks.pop_back();
        return block;
    }
    void Give(void* block)
    {
        if (!kelAddressSanitizerBuild && m_Blocks.size() < MaxBlocks)
            m_Blocks.push_back(block);
        else
            ::operator delete(block);
    }

private:
    std::vector<void*> m_Blocks;
};

#endif
