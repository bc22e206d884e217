// Preprocessor: the main loop, the directives, conditional sections, includes and
// the output of text and tokens. The macro half lives in kelPreProcessorMacros.cpp.
#include "preprocessor/kelPreProcessor.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "facade/kelPreProcessorHook.h"
#include "facade/kelScriptFile.h"
#include "kelScriptInterpreter.h"
#include "kelInterpreterValue.h"

namespace {

// The text of a string constant as the script sees it once its escapes are
// translated, by the same rule as the tokenizer's.
std::string TranslateEscapes(const std::string& text)
{
    std::string translated;
    translated.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == kelEscapeChar && i + 1 < text.size())
            translated += kelTokenizer::GetStringEscapeChar(text[++i]);
        else
            translated += text[i];
    }
    return translated;
}

// The second words that "unsigned", "short" and "long" may take in.
struct SecondWord
{
    const char* text;
    std::size_t length;
    int id;
};

const SecondWord kSecondWords[] = {
    {"char", 4, TOKEN_ID_CHAR}, {"int", 3, TOKEN_ID_INT}, {"short", 5, TOKEN_ID_SHORT}, {"long", 4, TOKEN_ID_LONG}};

// The whitespace in `text` that ends at `end`.
std::size_t WhitespaceBefore(const std::string& text, std::size_t end)
{
    std::size_t begin = end;
    while (begin > 0 && (text[begin - 1] == ' ' || text[begin - 1] == '\t' || text[begin - 1] == '\n' ||
                         text[begin - 1] == '\r'))
        --begin;
    return begin;
}

bool EndsWith(const std::string& text, std::size_t end, const char* word, std::size_t length)
{
    return end >= length && text.compare(end - length, length, word) == 0;
}

} // namespace

kelPreProcessorCondition::kelPreProcessorCondition(bool elseAllowed, bool enabled, const std::string& text,
                                                   bool outerEnabled)
    : m_bElseAllowed(elseAllowed), m_bEnabled(enabled), m_strText(text), m_bOuterEnabled(outerEnabled)
{
}

bool IsNumericSymbolValue(const std::string& value)
{
    // strtol rather than atol: the same value where atol is defined, and a defined
    // result for digits beyond the range of long.
    return std::strtol(value.c_str(), nullptr, 10) != 0 || (!value.empty() && value[0] == '0');
}

kelPreProcessor::kelPreProcessor(bool keepEscapes, const kelTokenizer& tokenizer, const std::string& text,
                                 const std::list<std::string>& includeDirs, std::vector<kelToken>& tokens)
    : m_bOk(true), m_bKeepEscapes(keepEscapes),
      m_bTranslateEscapes(!keepEscapes && tokenizer.GetReplaceStringEscapesModus()), m_MainTokenizer(tokenizer),
      m_AuxTokenizer(tokenizer), m_IncludeDirs(includeDirs), m_pOutputTokens(&tokens), m_nIncludeDepth(0),
      m_nOutputBegin(0), m_nOutputEnd(0), m_nIncludeTextHeld(0), m_nExpansionDepth(0), m_nExpansionSize(0),
      m_bExpansionFailed(false)
{
    // Every tokenizer of the preprocessor scans text and leaves string constants as
    // written; EmitToken translates them once on their way into the token vector.
    m_MainTokenizer.SetParsedTokens(nullptr);
    m_MainTokenizer.SetReplaceStringEscapesModus(false);
    m_AuxTokenizer.SetParsedTokens(nullptr);
    m_AuxTokenizer.SetReplaceStringEscapesModus(false);
    SetSourceText(m_AuxTokenizer, std::string());
    SetTextAndInit(text);
}

kelPreProcessor::kelPreProcessor(const kelTokenizer& tokenizer, const std::map<std::string, std::string>& symbols,
                                 const std::map<std::string, kelDefineFunction>& functions,
                                 const std::string& fileName, const std::list<std::string>& includeDirs,
                                 std::vector<kelToken>& tokens, bool translateEscapes, int includeDepth,
                                 std::size_t outputOffset)
    : m_bOk(true), m_bKeepEscapes(!translateEscapes), m_bTranslateEscapes(translateEscapes),
      m_MainTokenizer(tokenizer), m_AuxTokenizer(tokenizer), m_Functions(functions), m_IncludeDirs(includeDirs),
      m_pOutputTokens(&tokens), m_strSourceName(fileName), m_nIncludeDepth(includeDepth),
      m_nOutputBegin(outputOffset), m_nOutputEnd(outputOffset), m_nIncludeTextHeld(0), m_nExpansionDepth(0),
      m_nExpansionSize(0), m_bExpansionFailed(false)
{
    std::string text;
    if (ReadScript(fileName.c_str(), text, m_IncludeDirs))
    {
        SetTextAndInit(text);
        m_Symbols = symbols;
    }
    else
    {
        m_bOk = false;
    }
}

kelPreProcessor::~kelPreProcessor() = default;

void kelPreProcessor::SetTextAndInit(const std::string& text)
{
    m_bOk = true;
    SetSourceText(m_MainTokenizer, text);
    m_PendingTokens.clear();
    m_Symbols.clear();
    m_IncludedFiles.clear();
    m_Conditions.clear();
}

bool kelPreProcessor::IsProcessingEnabled() const
{
    return m_Conditions.empty() || m_Conditions.back().IsEnabled();
}

// The main loop: every token of the text is either a directive, dropped in a
// disabled section, replaced by a macro's expansion, or passed through.
bool kelPreProcessor::GenerateOutput(std::string& out)
{
    out.clear();
    m_nOutputEnd = m_nOutputBegin;
    bool result = true;
    kelToken token;
    std::list<kelToken> swallowed;
    std::string replacement;
    while (result)
    {
        swallowed.clear();
        if (!m_PendingTokens.empty())
        {
            token = std::move(m_PendingTokens.front());
            m_PendingTokens.pop_front();
        }
        else if (!ReadRawToken(m_MainTokenizer, token, swallowed))
        {
            result = CheckTokenizer(m_MainTokenizer);
            break;
        }
        if (token.IsPreProcessorStart())
        {
            kelToken word;
            if (!m_MainTokenizer.GetRealToken(word, true))
            {
                result = CheckTokenizer(m_MainTokenizer);
                break;
            }
            const bool handled = ProcessDirective(word, out);
            const bool readable = CheckTokenizer(m_MainTokenizer);
            result = handled && readable && !m_bExpansionFailed;
            continue;
        }
        if (!IsProcessingEnabled())
            continue;
        if (token.IsIdentifier())
        {
            m_strExpansionName = token.GetString();
            m_nExpansionSize = 0;
        }
        if (token.IsIdentifier() && ProcessDefineSearch(m_MainTokenizer, token, replacement))
        {
            result = !m_bExpansionFailed && EmitReplacement(replacement, token, out);
        }
        else if (m_bExpansionFailed || !CheckTokenizer(m_MainTokenizer))
        {
            result = false;
        }
        else
        {
            EmitToken(token, out);
            for (const kelToken& whitespace : swallowed)
                EmitToken(whitespace, out);
            result = !m_bExpansionFailed;
        }
    }
    if (result && !m_Conditions.empty())
    {
        std::cerr << "ERROR: missing #endif for: ";
        for (auto it = m_Conditions.rbegin(); it != m_Conditions.rend(); ++it)
            std::cerr << (it == m_Conditions.rbegin() ? "" : ", ") << it->GetText();
        std::cerr << std::endl;
        m_Conditions.clear();
        result = false;
    }
    return result;
}

bool kelPreProcessor::ProcessDirective(const kelToken& word, std::string& out)
{
    const std::string& name = word.GetString();
    if (name == "define")
        return ProcessDefineSymbol();
    if (name == "undef")
        return ProcessUndefSymbol();
    if (name == "include")
        return ProcessInclude(out);
    if (name == "if")
        return ProcessIf(true);
    if (name == "elif")
        return ProcessElif();
    if (name == "ifdef")
        return ProcessIfdef(true);
    if (name == "ifndef")
        return ProcessIfdef(false);
    if (name == "else")
        return ProcessElse();
    if (name == "endif")
        return ProcessEndif();
    if (name == "error")
        return ProcessError();
    if (name == "message")
        return ProcessMessage();
    if (name == "pragma")
        return ProcessPragma();
    std::cerr << "ERROR: bad preprocessor directive found: #" << name << std::endl;
    return false;
}

// include-directive := "#include" ( "<" name-tokens ">" | string-constant )
bool kelPreProcessor::ProcessInclude(std::string& out)
{
    kelToken token;
    if (!m_MainTokenizer.GetRealToken(token, false))
        return false;
    std::string name;
    if (token.IsOperator(TOKEN_ID_LESS))
    {
        // The name is the text of every token up to ">" on the same line, so a
        // backslash or a slash between the brackets is a path separator.
        kelToken part;
        for (;;)
        {
            if (!m_MainTokenizer.PeekNextToken(part) || m_MainTokenizer.IsError() || part.IsNewLine())
                return false;
            if (part.IsOperator(TOKEN_ID_MORE))
                break;
            std::list<kelToken> swallowed;
            ReadRawToken(m_MainTokenizer, part, swallowed);
            name += part.GetString();
            name += kelDefineFunction::TokensToText(swallowed);
        }
        if (!m_MainTokenizer.GetRealToken(token, true))
            return false;
    }
    else if (token.IsString())
    {
        // The name as written: the preprocessor's tokenizer leaves escapes alone, so
        // the same file is found whether or not a run follows.
        name = token.GetString();
    }
    else
    {
        return false;
    }
    if (!IsProcessingEnabled())
        return true;
    return ReadAndProcessIncludeFile(name, out);
}

bool kelPreProcessor::ReadAndProcessIncludeFile(const std::string& name, std::string& out)
{
    m_IncludedFiles.push_back(name);
    // A file that includes itself, directly or through others, would otherwise
    // recurse until the stack runs out.
    if (m_nIncludeDepth >= kMaxIncludeDepth)
    {
        std::cerr << "ERROR: include file " << name << " nested deeper than " << kMaxIncludeDepth << " levels."
                  << std::endl;
        return false;
    }
    kelPreProcessor child(m_AuxTokenizer, m_Symbols, m_Functions, name, m_IncludeDirs, *m_pOutputTokens,
                          m_bTranslateEscapes, m_nIncludeDepth + 1, m_nOutputEnd);
    if (!child.IsOk())
    {
        std::cerr << "ERROR: include file " << name << " not found." << std::endl;
        return false;
    }
    // Every file of the include chain is held until its end: bounded together, so
    // that a large file including itself cannot pile up its copies.
    child.m_nIncludeTextHeld = m_nIncludeTextHeld + child.m_strMainText.size();
    if (child.m_nIncludeTextHeld > kMaxOutputSize)
    {
        std::cerr << "ERROR: include file " << name << " makes the include files read at once larger than "
                  << kMaxOutputSize << " characters." << std::endl;
        return false;
    }
    std::string text;
    if (!child.GenerateOutput(text))
        return false;
    out += text;
    m_nOutputEnd = child.m_nOutputEnd;
    // Definitions and removals made by the included file hold afterwards, for
    // function-like macros as for symbols.
    m_Symbols.swap(child.m_Symbols);
    m_Functions.swap(child.m_Functions);
    return true;
}

// if-directive := "#if" condition-tokens line-end
bool kelPreProcessor::ProcessIf(bool evaluate)
{
    std::list<kelToken> tokens;
    if (!ReadLineTokens(tokens))
        return false;
    StripComments(tokens);
    std::string condition;
    std::list<std::string> names;
    for (const kelToken& token : tokens)
    {
        condition += token.GetString();
        if (token.IsIdentifier())
            names.push_back(token.GetString());
    }
    if (!evaluate)
        return true;
    // A section inside a disabled section stays disabled whatever its condition
    // says, so the condition is not evaluated there.
    if (!IsProcessingEnabled())
    {
        m_Conditions.emplace_back(true, false, condition, false);
        return true;
    }
    bool value = false;
    if (!EvaluateCondition(BuildConditionScript(condition, names), value))
        return false;
    m_Conditions.emplace_back(true, value, condition, true);
    return true;
}

// The condition script declares exactly the symbols that the condition names, so
// that no other symbol's value can break it.
std::string kelPreProcessor::BuildConditionScript(const std::string& condition, const std::list<std::string>& names)
{
    std::string script = "{\n";
    const std::set<std::string> ordered(names.begin(), names.end());
    for (const std::string& name : ordered)
    {
        const auto symbol = m_Symbols.find(name);
        if (symbol != m_Symbols.end())
            script += SymbolDeclaration(name, symbol->second);
    }
    script += "bool bCondition = ( ";
    script += condition;
    script += " );\nbCondition;\n}";
    return script;
}

// A symbol is declared as a number only when its whole value is one numeric
// constant (with an optional minus), as a bool or a string when it is one such
// constant, and otherwise as a string holding its text.
std::string kelPreProcessor::SymbolDeclaration(const std::string& name, const std::string& value)
{
    SetSourceText(m_AuxTokenizer, value);
    kelToken tokens[3];
    int count = 0;
    while (count < 3 && m_AuxTokenizer.GetRealToken(tokens[count], true))
        ++count;
    const bool readable = !m_AuxTokenizer.IsError();
    const int first = count > 0 && tokens[0].IsOperator(TOKEN_ID_MINUS) ? 1 : 0;
    if (readable && count == first + 1)
    {
        const kelToken& constant = tokens[first];
        if (constant.IsIntNumber())
            return "int " + name + " = " + value + ";\n";
        if (constant.IsFloatNumber())
            return "double " + name + " = " + value + ";\n";
        if (first == 0 && constant.IsBool())
            return "bool " + name + " = " + value + ";\n";
        if (first == 0 && constant.IsString())
            return "string " + name + " = " + value + ";\n";
    }
    return "string " + name + " = " + kelTokenizer::MakeStringLiteral(value) + ";\n";
}

bool kelPreProcessor::EvaluateCondition(const std::string& script, bool& value)
{
    kelScriptInterpreter interpreter(false);
    kelInterpreterValue result;
    const std::vector<kelToken> noTokens;
    if (!interpreter.Run(script, result, nullptr, nullptr, noTokens))
        return false;
    value = result.GetBool();
    return true;
}

// elif-directive := "#elif" condition-tokens line-end
bool kelPreProcessor::ProcessElif()
{
    ProcessElse();
    if (IsProcessingEnabled())
    {
        ProcessEndif();
        return ProcessIf(true);
    }
    return ProcessIf(false);
}

// ifdef-directive := ( "#ifdef" | "#ifndef" ) identifier
bool kelPreProcessor::ProcessIfdef(bool defined)
{
    kelToken token;
    if (!m_MainTokenizer.GetRealToken(token, false))
        return false;
    if (token.IsIdentifier())
    {
        std::string value;
        const bool isDefined = GetSymbolIfDefined(token.GetString(), value);
        const bool outer = IsProcessingEnabled();
        m_Conditions.emplace_back(true, outer && isDefined == defined, token.GetString(), outer);
        return true;
    }
    if (token.IsConstant())
        std::cerr << "ERROR: need identifier for #ifdef" << std::endl;
    return false;
}

// else-directive := "#else"
bool kelPreProcessor::ProcessElse()
{
    if (m_Conditions.empty())
        return false;
    kelPreProcessorCondition& condition = m_Conditions.back();
    if (condition.IsElseAllowed())
    {
        condition.SetElseAllowed(false);
        if (condition.IsOuterEnabled())
            condition.SetEnabled(!condition.IsEnabled());
    }
    return true;
}

// endif-directive := "#endif"
bool kelPreProcessor::ProcessEndif()
{
    if (m_Conditions.empty())
        return false;
    m_Conditions.pop_back();
    return true;
}

// error-directive := "#error" text line-end
bool kelPreProcessor::ProcessError()
{
    if (!IsProcessingEnabled())
        return true;
    std::string text;
    if (ReadMessageText(text))
        std::cerr << "#error directive found: " << text << std::endl;
    return false;
}

// message-directive := "#message" text line-end
bool kelPreProcessor::ProcessMessage()
{
    if (!IsProcessingEnabled())
        return true;
    std::string text;
    if (!ReadMessageText(text))
        return false;
    std::cerr << "#message: " << text << std::endl;
    return true;
}

// pragma-directive := "#pragma" text line-end
bool kelPreProcessor::ProcessPragma()
{
    if (!IsProcessingEnabled())
        return true;
    std::string text;
    if (!ReadMessageText(text))
        return false;
    std::cerr << "#pragma: " << text << std::endl;
    return true;
}

// The rest of the line as a message: the words keep one blank between them, and
// comments are not part of it.
bool kelPreProcessor::ReadMessageText(std::string& text)
{
    std::list<kelToken> tokens;
    if (!ReadLineTokens(tokens))
        return false;
    bool pendingBlank = false;
    for (const kelToken& token : tokens)
    {
        if (token.IsWhitespace() || token.IsComment())
        {
            pendingBlank = !text.empty();
            continue;
        }
        if (pendingBlank)
            text += ' ';
        pendingBlank = false;
        text += token.GetString();
    }
    return true;
}

// Appends a token to the text and the vector, unless that takes either beyond its
// bound: then preprocessing fails.
void kelPreProcessor::EmitToken(const kelToken& token, std::string& out)
{
    if (m_bExpansionFailed)
        return;
    if (m_pOutputTokens->size() >= kMaxOutputTokens)
    {
        FailExpansion("preprocessed text exceeds " + std::to_string(kMaxOutputTokens) + " tokens");
        return;
    }
    if (m_nOutputEnd + token.GetRepresentationLength() > kMaxOutputSize)
    {
        FailExpansion("preprocessed text exceeds " + std::to_string(kMaxOutputSize) + " characters");
        return;
    }
    // The text "short int" or "long int" reads back as one keyword, while the vector
    // holds both words; a comment between them keeps the text what the vector says.
    if (token.IsKeyword(TOKEN_ID_INT) && FollowsShortOrLong())
        EmitToken(kelToken(TOKEN_COMMENT, "/**/", TOKEN_ID_NONE), out);
    const bool translate =
        m_bTranslateEscapes && token.IsString() && token.GetString().find(kelEscapeChar) != std::string::npos;
    kelToken emitted = translate ? kelToken(token.GetType(), TranslateEscapes(token.GetString()), token.GetId()) : token;
    emitted.SetOffset(m_nOutputEnd <= static_cast<std::size_t>(INT_MAX) ? static_cast<int>(m_nOutputEnd) : -1);
    AppendRepresentation(out, emitted);
    m_nOutputEnd += emitted.GetRepresentationLength();
    m_pOutputTokens->push_back(std::move(emitted));
}

// Whether the last token in the vector before trailing whitespace is the keyword
// "short" or "long".
bool kelPreProcessor::FollowsShortOrLong() const
{
    for (auto it = m_pOutputTokens->rbegin(); it != m_pOutputTokens->rend(); ++it)
        if (!it->IsWhitespace())
            return it->IsKeyword() && (it->GetId() == TOKEN_ID_SHORT || it->GetId() == TOKEN_ID_LONG);
    return false;
}

bool kelPreProcessor::EmitReplacement(const std::string& replacement, const kelToken& original, std::string& out)
{
    if (replacement.empty())
        return true;
    if (original.GetRepresentationString() == replacement)
    {
        EmitToken(original, out);
        return !m_bExpansionFailed;
    }
    SetSourceText(m_AuxTokenizer, replacement);
    kelToken token;
    std::list<kelToken> swallowed;
    while (!m_bExpansionFailed && ReadRawToken(m_AuxTokenizer, token, swallowed))
    {
        EmitToken(token, out);
        for (const kelToken& whitespace : swallowed)
            EmitToken(whitespace, out);
    }
    if (m_bExpansionFailed)
        return false;
    if (m_AuxTokenizer.IsError())
    {
        std::cerr << "ERROR: macro " << original.GetString() << " expands into unreadable text (tokenizer error "
                  << m_AuxTokenizer.GetErrorCode() << ")" << std::endl;
        return false;
    }
    return true;
}

// A tokenizer error ends preprocessing: the text after it cannot be read, and
// what was read of it (say the inside of an unclosed comment) must not pass on
// as if it were script text.
bool kelPreProcessor::CheckTokenizer(const kelTokenizer& tokenizer)
{
    if (!tokenizer.IsError())
        return true;
    std::cerr << "preprocessor: tokenizer error " << tokenizer.GetErrorCode() << " at position "
              << tokenizer.GetErrorPos();
    if (!m_strSourceName.empty())
        std::cerr << " in " << m_strSourceName;
    std::cerr << std::endl;
    return false;
}


// Reads one token of every kind. A combined keyword swallows the whitespace after
// its first word, line ends included, and may take a second word from beyond
// them; `swallowed` receives tokens for that whitespace, which the reader puts back
// after the keyword, and `secondWord` the word when the whitespace held a line end.
// The second word is already part of the combined keyword; only a directive line
// that ends inside that whitespace splits the two again (EndsLine).
// False at the end of the text and on a tokenizer error, including the unclosed
// block comment whose "/" the tokenizer still delivers.
bool kelPreProcessor::ReadRawToken(kelTokenizer& tokenizer, kelToken& token, std::list<kelToken>& swallowed,
                                   kelToken& secondWord)
{
    swallowed.clear();
    secondWord = kelToken();
    if (!tokenizer.GetNextToken(token) || tokenizer.IsError())
        return false;
    const int id = token.GetId();
    if (!token.IsKeyword() || id < TOKEN_ID_UNSIGNED_CHAR || id > TOKEN_ID_UNSIGNED || id == TOKEN_ID_INT)
        return true;
    const std::string* text = SourceTextOf(tokenizer);
    const std::size_t end = static_cast<std::size_t>(tokenizer.GetErrorPos());
    if (!text || end > text->size())
        return true;
    std::size_t begin = end;
    std::size_t wordEnd = end;
    if (tokenizer.LastKeywordConsumedWhitespace())
    {
        begin = WhitespaceBefore(*text, end);
    }
    else
    {
        // A second word taken across a line end: the line end must not be lost.
        for (const SecondWord& word : kSecondWords)
        {
            if (!EndsWith(*text, end, word.text, word.length))
                continue;
            wordEnd = end - word.length;
            begin = WhitespaceBefore(*text, wordEnd);
            const char* first = id == TOKEN_ID_SHORT ? "short" : id == TOKEN_ID_LONG ? "long" : "unsigned";
            const std::size_t firstLength = std::char_traits<char>::length(first);
            if (begin < wordEnd && EndsWith(*text, begin, first, firstLength) &&
                text->find_first_of("\r\n", begin) < wordEnd)
            {
                secondWord = kelToken(TOKEN_KEYWORD, word.text, word.id);
                break;
            }
            begin = wordEnd = end;
        }
    }
    // Whitespace tokens as the tokenizer delivers them: a pair of different line-end
    // characters is one line end.
    for (std::size_t i = begin; i < wordEnd;)
    {
        std::size_t length = 1;
        const char c = (*text)[i];
        if ((c == '\r' || c == '\n') && i + 1 < wordEnd && ((*text)[i + 1] == '\r' || (*text)[i + 1] == '\n') &&
            (*text)[i + 1] != c)
            length = 2;
        swallowed.emplace_back(TOKEN_WHITESPACE, text->substr(i, length), 0);
        i += length;
    }
    return true;
}

// Reads one token of ordinary text: a combined keyword stands for both its words,
// followed by the whitespace it swallowed, so the text parses as the plain text does.
bool kelPreProcessor::ReadRawToken(kelTokenizer& tokenizer, kelToken& token, std::list<kelToken>& swallowed)
{
    kelToken secondWord;
    return ReadRawToken(tokenizer, token, swallowed, secondWord);
}

// Whether a directive line ends inside the whitespace that a combined keyword
// swallowed. If so, the keyword's first word and the whitespace before the line end
// go to `tokens`, and what follows the line end goes back to the text.
bool kelPreProcessor::EndsLine(const kelToken& token, std::list<kelToken>& swallowed, const kelToken& secondWord,
                               std::list<kelToken>& tokens)
{
    auto lineEnd = swallowed.begin();
    while (lineEnd != swallowed.end() && !lineEnd->IsNewLine())
        ++lineEnd;
    if (lineEnd == swallowed.end())
    {
        tokens.push_back(token);
        tokens.splice(tokens.end(), swallowed);
        return false;
    }
    if (secondWord.IsEmpty())
        tokens.push_back(token);
    else if (token.GetId() == TOKEN_ID_SHORT || token.GetId() == TOKEN_ID_LONG)
        tokens.push_back(token);
    else
        tokens.emplace_back(TOKEN_KEYWORD, "unsigned", TOKEN_ID_UNSIGNED);
    tokens.splice(tokens.end(), swallowed, swallowed.begin(), lineEnd);
    swallowed.pop_front();
    m_PendingTokens.insert(m_PendingTokens.end(), swallowed.begin(), swallowed.end());
    if (!secondWord.IsEmpty())
        m_PendingTokens.push_back(secondWord);
    return true;
}

// The tokens of the main text up to the next line end, which is consumed and not
// taken. False on a tokenizer error.
bool kelPreProcessor::ReadLineTokens(std::list<kelToken>& tokens)
{
    kelToken token;
    kelToken secondWord;
    std::list<kelToken> swallowed;
    while (ReadRawToken(m_MainTokenizer, token, swallowed, secondWord))
    {
        if (token.IsNewLine() || EndsLine(token, swallowed, secondWord, tokens))
            return true;
    }
    return !m_MainTokenizer.IsError();
}

void kelPreProcessor::SetSourceText(kelTokenizer& tokenizer, const std::string& text)
{
    if (&tokenizer == &m_MainTokenizer)
        m_strMainText = text;
    else if (&tokenizer == &m_AuxTokenizer)
        m_strAuxText = text;
    else
        for (std::size_t i = 0; i < m_RescanTokenizers.size(); ++i)
            if (&m_RescanTokenizers[i] == &tokenizer)
                m_RescanTexts[i] = text;
    tokenizer.SetText(text);
}

const std::string* kelPreProcessor::SourceTextOf(const kelTokenizer& tokenizer) const
{
    if (&tokenizer == &m_MainTokenizer)
        return &m_strMainText;
    if (&tokenizer == &m_AuxTokenizer)
        return &m_strAuxText;
    for (std::size_t i = 0; i < m_RescanTokenizers.size(); ++i)
        if (&m_RescanTokenizers[i] == &tokenizer)
            return &m_RescanTexts[i];
    return nullptr;
}

// Comments are no part of a macro or a condition: one inside becomes a blank so
// that the tokens around it stay apart; at the end, the comment goes together with
// the whitespace around it.
void kelPreProcessor::StripComments(std::list<kelToken>& tokens)
{
    auto trailing = tokens.end();
    bool trailingComment = false;
    while (trailing != tokens.begin())
    {
        auto previous = std::prev(trailing);
        if (!previous->IsWhitespace() && !previous->IsComment())
            break;
        trailingComment = trailingComment || previous->IsComment();
        trailing = previous;
    }
    if (trailingComment)
        tokens.erase(trailing, tokens.end());
    for (kelToken& token : tokens)
        if (token.IsComment())
            token = kelToken(TOKEN_WHITESPACE, " ", TOKEN_ID_NONE);
}

void kelPreProcessor::AppendRepresentation(std::string& out, const kelToken& token)
{
    if (token.IsString())
    {
        out += '"';
        out += token.GetString();
        out += '"';
    }
    else if (token.IsChar())
    {
        out += '\'';
        out += token.GetString();
        out += '\'';
    }
    else
    {
        out += token.GetString();
    }
}

namespace {

bool RunPreProcessor(bool keepEscapes, const kelTokenizer& tokenizer, const std::string& script, std::string& out,
                     const std::list<std::string>& includeDirs, std::vector<kelToken>& tokens)
{
    kelPreProcessor preprocessor(keepEscapes, tokenizer, script, includeDirs, tokens);
    return preprocessor.GenerateOutput(out);
}

// Fills the facade's hook as the library is loaded.
struct PreProcessorInstaller
{
    PreProcessorInstaller() { SetPreProcessorRun(&RunPreProcessor); }
} const g_PreProcessorInstaller;

} // namespace
