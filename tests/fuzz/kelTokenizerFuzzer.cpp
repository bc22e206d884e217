// Fuzz target: the tokenizer. Any text must be read to its end or to an error
// code, and the tokenizer's promises must hold for it:
// - reading progresses with every token, and a restore to a saved state reads the
//   same tokens again;
// - replaying the delivered tokens gives the same tokens;
// - a text turned into a string literal reads back as one string constant of
//   exactly that text.
// A broken promise aborts, so libFuzzer reports it with its input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelFuzzSupport.h"

namespace {

void Require(bool condition, const char* promise)
{
    if (!condition) {
        std::fprintf(stderr, "tokenizer promise broken: %s\n", promise);
        std::abort();
    }
}

bool SameToken(const kelToken& a, const kelToken& b)
{
    return a.GetType() == b.GetType() && a.GetId() == b.GetId() && a.GetString() == b.GetString();
}

// Reads the whole text with the real-token readers, saving a state every few
// tokens and checking that a restore reads the same token again.
void ReadWithStates(kelTokenizer& tokenizer, const std::string& text, std::size_t period)
{
    tokenizer.SetText(text);
    tokenizer.InitProcessing();
    std::size_t count = 0;
    for (;;) {
        kelTokenizerState* state = tokenizer.SaveState();
        const std::size_t before = tokenizer.GetReadPosition();
        kelToken token;
        const bool read = tokenizer.GetRealToken(token, count % 2 == 0);
        if (read)
            Require(tokenizer.GetReadPosition() > before, "a read token advances the read position");
        if (read && count % period == 0) {
            tokenizer.RestoreState(state);
            Require(tokenizer.GetReadPosition() == before, "a restore goes back to the saved position");
            kelToken again;
            Require(tokenizer.GetRealToken(again, count % 2 == 0) && SameToken(token, again),
                    "a restore reads the same token again");
        } else {
            tokenizer.DeleteState(state);
        }
        if (!read)
            break;
        ++count;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::SilenceConsole();
    const std::string text = fuzz::AsText(data, size);

    for (bool translate : {true, false}) {
        kelTokenizer tokenizer = fuzz::MakeTokenizer(translate);
        std::vector<kelToken> tokens;
        const bool complete = fuzz::Tokenize(tokenizer, text, tokens);
        Require(complete || tokenizer.GetErrorCode() != 0, "a stop before the end records an error code");
        Require(tokens.size() <= text.size(), "every token consumes text");

        kelTokenizer replay = fuzz::MakeTokenizer(translate);
        replay.SetParsedTokens(&tokens);
        replay.InitProcessing();
        kelToken token;
        std::size_t replayed = 0;
        while (replay.GetNextToken(token)) {
            Require(replayed < tokens.size() && SameToken(token, tokens[replayed]), "a replay gives the same tokens");
            ++replayed;
        }
        Require(replayed == tokens.size(), "a replay gives every token");

        ReadWithStates(tokenizer, text, 1 + size % 5);
    }

    // A literal of the text reads back as that text.
    kelTokenizer tokenizer = fuzz::MakeTokenizer(true);
    std::vector<kelToken> tokens;
    const bool complete = fuzz::Tokenize(tokenizer, kelTokenizer::MakeStringLiteral(text), tokens);
    Require(complete && tokens.size() == 1 && tokens[0].IsString() && tokens[0].GetString() == text,
            "a string literal reads back as its text");
    return 0;
}
