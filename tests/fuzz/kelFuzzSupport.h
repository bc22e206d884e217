// Helpers shared by the fuzz targets: silenced console output and tokenizing a
// text with the language's token set.
#ifndef TARVO_KELFUZZSUPPORT_H
#define TARVO_KELFUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "kelToken.h"
#include "kelTokenizer.h"

namespace fuzz {

// A stream buffer that drops everything written to it and counts the characters.
class NullBuffer : public std::streambuf
{
public:
    std::size_t Written() const { return m_nWritten; }

protected:
    int overflow(int c) override
    {
        ++m_nWritten;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        m_nWritten += static_cast<std::size_t>(count);
        return count;
    }

private:
    std::size_t m_nWritten = 0;
};

// The library reports parse errors, run-time errors, call stacks and preprocessor
// messages on std::cout and std::cerr; a fuzzer printing all of them would spend its
// time writing. libFuzzer and the sanitizers write to the file descriptors directly,
// so their reports still appear. Returns the sink, whose count tells whether
// anything was reported.
inline const NullBuffer& SilenceConsole()
{
    static NullBuffer sink;
    static const bool silenced = [] {
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
        std::clog.rdbuf(&sink);
        return true;
    }();
    (void)silenced;
    return sink;
}

// A tokenizer with the language's token set, as the interpreter fills its own.
inline kelTokenizer MakeTokenizer(bool translateEscapes)
{
    kelTokenizer tokenizer;
    FillTokenContainer(tokenizer);
    tokenizer.SortTokenContainer();
    tokenizer.SetReplaceStringEscapesModus(translateEscapes);
    return tokenizer;
}

// Every token of `text`, blanks and comments included. False when the tokenizer
// stops at text it cannot read; `tokens` then holds what came before.
inline bool Tokenize(kelTokenizer& tokenizer, const std::string& text, std::vector<kelToken>& tokens)
{
    tokenizer.SetText(text);
    tokenizer.InitProcessing();
    kelToken token;
    while (tokenizer.GetNextToken(token))
        tokens.push_back(token);
    return !tokenizer.IsError();
}

inline bool IsBlank(const kelToken& token)
{
    return token.IsWhitespace() || token.IsComment();
}

inline std::string AsText(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz

#endif
