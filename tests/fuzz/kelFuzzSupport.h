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

#include "syntax/kelToken.h"
#include "syntax/kelTokenizer.h"

namespace fuzz {

// A stream buffer that drops everything written to it.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The library reports parse errors, run-time errors, call stacks and preprocessor
// messages on std::cout and std::cerr; a fuzzer printing all of them would spend its
// time writing. libFuzzer and the sanitizers write to the file descriptors directly,
// so their reports still appear.
inline void SilenceConsole()
{
    static NullBuffer sink;
    static const bool silenced = [] {
        std::cout.rdbuf(&sink);
        std::cerr.rdbuf(&sink);
        std::clog.rdbuf(&sink);
        return true;
    }();
    (void)silenced;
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
