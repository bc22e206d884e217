// Preprocessor: rewrites a script text before it is parsed (macros, includes,
// conditional sections and the message directives) and collects the surviving
// tokens into the vector that the interpreter replays.
#ifndef TARVO_KELPREPROCESSOR_H
#define TARVO_KELPREPROCESSOR_H

#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dllexport.h"
#include "kelToken.h"
#include "kelTokenizer.h"

/// One open conditional section. The preprocessor keeps a stack of them so that
/// `#else`, `#elif` and `#endif` find the section they belong to, and so that a
/// section opened inside a disabled section stays disabled whatever its own
/// condition says.
class TARVO_API kelPreProcessorCondition
{
public:
    /// A section; `outerEnabled` tells whether processing was enabled where it opened.
    kelPreProcessorCondition(bool elseAllowed, bool enabled, const std::string& text, bool outerEnabled = true);

    /// An `#else` (or a switching `#elif`) may still change this section.
    bool IsElseAllowed() const { return m_bElseAllowed; }
    void SetElseAllowed(bool allowed) { m_bElseAllowed = allowed; }
    /// Tokens of this section reach the output.
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    /// Processing was enabled where the section opened; if not, nothing enables it.
    bool IsOuterEnabled() const { return m_bOuterEnabled; }
    /// The condition text of `#if`/`#elif`, or the name tested by `#ifdef`/`#ifndef`.
    std::string GetText() const { return m_strText; }

private:
    bool m_bElseAllowed;
    bool m_bEnabled;
    std::string m_strText;
    bool m_bOuterEnabled;
};

/// A function-like macro: its formal parameters and the tokens of its replacement
/// list. Kept as tokens rather than text so that a call can substitute its
/// arguments without scanning the body again.
class TARVO_API kelDefineFunction
{
public:
    kelDefineFunction() = default;
    /// A macro of the given parameter identifiers and body tokens.
    kelDefineFunction(const std::list<kelToken>& parameters, const std::list<kelToken>& body);

    /// The identifier tokens of the parameter list, in order.
    const std::list<kelToken>& GetParameters() const { return m_Parameters; }
    /// Every token of the replacement list, blanks and continuation line ends included.
    const std::list<kelToken>& GetBody() const { return m_Body; }
    /// The body as text.
    std::string GetBodyText() const { return TokensToText(m_Body); }
    /// The representations of `tokens` joined without separators.
    static std::string TokensToText(const std::list<kelToken>& tokens);

private:
    std::list<kelToken> m_Parameters;
    std::list<kelToken> m_Body;
};

/// True when the C runtime's `atol` of `value` is not 0 or when `value` begins
/// with '0': "0", "0x1F", "-5", " 12", "1.5" and also "12abc" count as numeric.
TARVO_API bool IsNumericSymbolValue(const std::string& value);

/// The preprocessor. It reads a script text token by token with a copy of the
/// interpreter's tokenizer, executes the directives introduced by "#", expands
/// macros, includes files through child preprocessors of its own, and drops the
/// tokens of disabled sections. It produces the preprocessed text and, at the same
/// time, the token vector that the interpreter replays instead of scanning that
/// text again. `#if` conditions are evaluated by running a small script in a
/// temporary interpreter, so a condition may use any expression of the language.
///
/// String constants are carried through every stage exactly as they are written
/// and have their escapes translated only when they are pushed into the token
/// vector (unless escapes are kept), so a constant read from a macro reaches the
/// script exactly as it would without the macro.
class TARVO_API kelPreProcessor
{
public:
    /// A preprocessor over `text`. `keepEscapes` leaves string escapes untranslated
    /// in the token vector; `tokenizer` supplies the known-token table; tokens are
    /// appended to `tokens`, which must outlive the preprocessor.
    kelPreProcessor(bool keepEscapes, const kelTokenizer& tokenizer, const std::string& text,
                    const std::list<std::string>& includeDirs, std::vector<kelToken>& tokens);
    kelPreProcessor(const kelPreProcessor& other) = default;
    ~kelPreProcessor();

    /// The whole run: `out` receives the preprocessed text and the token vector the
    /// surviving tokens. False on the first failing directive, an unreadable text,
    /// a failed expansion or open sections at the end; messages go to standard error.
    bool GenerateOutput(std::string& out);
    /// The object-like symbols: name to value text.
    const std::map<std::string, std::string>& GetDefinedSymbols() const { return m_Symbols; }
    /// The function-like macros by name.
    const std::map<std::string, kelDefineFunction>& GetDefinedFunctions() const { return m_Functions; }
    /// Every name passed to an `#include` that was processed, in order.
    const std::list<std::string>& GetIncludedFiles() const { return m_IncludedFiles; }
    /// False only when this preprocessor was made for an include file that could not be read.
    bool IsOk() const { return m_bOk; }
    /// The keep-escapes flag given to the constructor.
    bool GetKeepEscapes() const { return m_bKeepEscapes; }

    /// Include files nested deeper than this fail the `#include`.
    static constexpr int kMaxIncludeDepth = 64;
    /// Macro expansions nested deeper than this fail preprocessing.
    static constexpr int kMaxExpansionDepth = 256;
    /// The preprocessed text, include files counted, may hold at most this many
    /// characters and the token vector at most this many tokens; beyond either,
    /// preprocessing fails.
    static constexpr std::size_t kMaxOutputSize = 64 * 1024 * 1024;
    static constexpr std::size_t kMaxOutputTokens = 4 * 1024 * 1024;
    /// The expansion of one macro use in the text may copy at most this many
    /// characters over all its rescans, so that macros that double each other fail
    /// within a fraction of a second instead of exhausting memory and time.
    static constexpr std::size_t kMaxExpansionSize = 4 * 1024 * 1024;

private:
    // The preprocessor of one include file, inheriting the parent's macros.
    kelPreProcessor(const kelTokenizer& tokenizer, const std::map<std::string, std::string>& symbols,
                    const std::map<std::string, kelDefineFunction>& functions, const std::string& fileName,
                    const std::list<std::string>& includeDirs, std::vector<kelToken>& tokens,
                    bool translateEscapes, int includeDepth, std::size_t outputOffset);

    void SetTextAndInit(const std::string& text);
    bool IsProcessingEnabled() const;

    // Directives (kelPreProcessor.cpp).
    bool ProcessDirective(const kelToken& word, std::string& out);
    bool ReadAndProcessIncludeFile(const std::string& name, std::string& out);
    bool ProcessInclude(std::string& out);
    bool ProcessIf(bool evaluate);
    bool ProcessElif();
    bool ProcessIfdef(bool defined);
    bool ProcessElse();
    bool ProcessEndif();
    bool ProcessError();
    bool ProcessMessage();
    bool ProcessPragma();
    bool ReadMessageText(std::string& text);
    bool EvaluateCondition(const std::string& script, bool& value);
    std::string BuildConditionScript(const std::string& condition, const std::list<std::string>& names);
    std::string SymbolDeclaration(const std::string& name, const std::string& value);

    // Output (kelPreProcessor.cpp).
    void EmitToken(const kelToken& token, std::string& out);
    bool FollowsShortOrLong() const;
    bool EmitReplacement(const std::string& replacement, const kelToken& original, std::string& out);
    bool CheckTokenizer(const kelTokenizer& tokenizer);

    // Token helpers shared by both halves (kelPreProcessor.cpp).
    bool ReadRawToken(kelTokenizer& tokenizer, kelToken& token, std::list<kelToken>& swallowed,
                      kelToken& secondWord);
    bool ReadRawToken(kelTokenizer& tokenizer, kelToken& token, std::list<kelToken>& swallowed);
    bool ReadLineTokens(std::list<kelToken>& tokens);
    bool EndsLine(const kelToken& token, std::list<kelToken>& swallowed, const kelToken& secondWord,
                  std::list<kelToken>& tokens);
    void SetSourceText(kelTokenizer& tokenizer, const std::string& text);
    const std::string* SourceTextOf(const kelTokenizer& tokenizer) const;
    static void StripComments(std::list<kelToken>& tokens);
    static void AppendRepresentation(std::string& out, const kelToken& token);

    // Macros (kelPreProcessorMacros.cpp).
    bool ProcessDefineSymbol();
    bool ProcessUndefSymbol();
    bool GetSymbolIfDefined(const std::string& name, std::string& value) const;
    bool DeleteSymbolIfDefined(const std::string& name);
    bool IsDefineFunction(const std::string& name) const;
    bool ProcessDefineSearch(kelTokenizer& tokenizer, const kelToken& token, std::string& text);
    std::string RecursiveProcessDefineSerach(const std::string& text);
    bool ProcessDefineFunctionIfDefined(kelTokenizer& tokenizer, const std::string& name, std::string& text,
                                        bool& argumentsRead);
    bool ReadArgumentTokens(std::list<kelToken>& parameters);
    bool ReadActualArgumentTokens(kelTokenizer& tokenizer, const std::list<kelToken>& parameters,
                                  std::list<std::pair<kelToken, std::list<kelToken>>>& arguments);
    bool ReadFunctionBody(std::list<kelToken>& body);
    std::string SubstituteBody(const kelDefineFunction& macro,
                               const std::list<std::pair<kelToken, std::list<kelToken>>>& arguments);
    bool IsBeingExpanded(const std::string& name) const;
    void ChargeExpansion(std::size_t characters);
    kelTokenizer& RescanTokenizer(int depth);
    void FailExpansion(const std::string& message);

    bool m_bOk;
    bool m_bKeepEscapes;
    // Whether string constants get their escapes translated on their way into the
    // token vector; every tokenizer of the preprocessor itself reads them as written.
    bool m_bTranslateEscapes;
    kelTokenizer m_MainTokenizer;
    kelTokenizer m_AuxTokenizer;
    std::map<std::string, std::string> m_Symbols;
    std::map<std::string, kelDefineFunction> m_Functions;
    std::list<std::string> m_IncludeDirs;
    std::list<std::string> m_IncludedFiles;
    std::deque<kelPreProcessorCondition> m_Conditions;
    std::vector<kelToken>* m_pOutputTokens;
    // The include file being read, empty for the script itself; named in messages.
    std::string m_strSourceName;
    // Include nesting of this preprocessor: 0 for the script itself.
    int m_nIncludeDepth;
    // Where this preprocessor's output begins in the whole preprocessed text (an
    // include file's output lands inside its parent's), and where it ends so far;
    // the tokens pushed into the vector carry their offsets in that text.
    std::size_t m_nOutputBegin;
    std::size_t m_nOutputEnd;
    // The text of the include files from the script down to this one, which are all
    // held while this one is read.
    std::size_t m_nIncludeTextHeld;
    // The macros whose replacement is being rescanned, innermost last; a macro met
    // again while it is listed here expands into itself.
    std::vector<std::string> m_ActiveMacros;
    int m_nExpansionDepth;
    // The macro used in the text whose expansion is under way, and the characters
    // that its rescans have copied so far.
    std::string m_strExpansionName;
    std::size_t m_nExpansionSize;
    // A failed expansion or an output beyond its bounds; it ends preprocessing.
    bool m_bExpansionFailed;
    // One tokenizer per expansion depth, made on first use; a deque keeps references
    // to the outer ones valid while inner ones are added.
    std::deque<kelTokenizer> m_RescanTokenizers;
    // The texts the tokenizers scan, to find the whitespace that a combined keyword
    // ("unsigned", "short", "long") swallows and the reader must put back.
    std::string m_strMainText;
    std::string m_strAuxText;
    std::deque<std::string> m_RescanTexts;
    // Tokens that a directive line read beyond its end and hands back to the text.
    std::deque<kelToken> m_PendingTokens;
};

#endif
