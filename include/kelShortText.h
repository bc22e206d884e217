// Equality of short texts such as variable and class names, compared in place.
#ifndef TARVO_KELSHORTTEXT_H
#define TARVO_KELSHORTTEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The comparison sits on lookup and binding paths: it is inlined wherever it is used.
#if defined(__GNUC__)
#define TARVO_SHORT_TEXT_INLINE __attribute__((always_inline)) inline
#else
#define TARVO_SHORT_TEXT_INLINE inline
#endif

namespace kelShortTextDetail {

// The `Word` at `text`, which may be unaligned.
template <class Word>
TARVO_SHORT_TEXT_INLINE Word LoadWord(const char* text)
{
    Word word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// Whether the `size` characters at `x` and `y` are equal, for a size from
// sizeof(Word) to twice that: the first and the last words cover them.
template <class Word>
TARVO_SHORT_TEXT_INLINE bool SameWords(const char* x, const char* y, std::size_t size)
{
    return LoadWord<Word>(x) == LoadWord<Word>(y) &&
           LoadWord<Word>(x + size - sizeof(Word)) == LoadWord<Word>(y + size - sizeof(Word));
}

} // namespace kelShortTextDetail

/// Whether two texts are equal. Names are short: they are compared a word or two at
/// a time, reading no character beyond either text; longer texts by memcmp.
TARVO_SHORT_TEXT_INLINE bool kelSameShortText(std::string_view a, std::string_view b)
{
    using kelShortTextDetail::SameWords;
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    if (size <= 1)
        return size == 0 || *x == *y;
    if (size < 4)
        return SameWords<std::uint16_t>(x, y, size);
    if (size < 8)
        return SameWords<std::uint32_t>(x, y, size);
    return size <= 16 ? SameWords<std::uint64_t>(x, y, size) : std::memcmp(x, y, size) == 0;
}

#endif
