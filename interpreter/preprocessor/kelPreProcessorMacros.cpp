// Preprocessor: the macro half: the symbol tables, #define and #undef, the
// built-in names, and the expansion of a token into its replacement text.
#include <iostream>
#include <iterator>

#include "preprocessor/kelPreProcessor.h"

namespace {

// The built-in names and their values; they hold only while no symbol of the same
// name is defined, and #undef cannot remove them.
struct BuiltinName
{
    const char* name;
    const char* value;
};

const BuiltinName kBuiltinNames[] = {
    {"__FILE__", "\"TODO: DATEINAME\""},
    {"__LINE__", "\"TODO: ZEILE_NUMMER\""},
    {"__TIME__", "\"TODO: ZEITANGABE\""},
    {"__DATE__", "\"TODO: DATUMSANGABE\""},
};

const char* FindBuiltinValue(const std::string& name)
{
    if (name.size() < 2 || name[0] != '_' || name[1] != '_')
        return nullptr;
    for (const BuiltinName& builtin : kBuiltinNames)
        if (name == builtin.name)
            return builtin.value;
    return nullptr;
}

bool IsComma(const kelToken& token)
{
    return token.IsOperator(TOKEN_ID_COMMA);
}

// Skips whitespace tokens of a macro body; "#" and "##" ignore the blanks beside them.
std::list<kelToken>::const_iterator SkipBlanks(std::list<kelToken>::const_iterator it,
                                               std::list<kelToken>::const_iterator end)
{
    while (it != end && it->IsWhitespace())
        ++it;
    return it;
}

void TrimTrailingBlanks(std::string& text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
}

// The text of a "#" operand as the contents of a string literal: trimmed, with
// quotes and backslashes escaped so that the literal holds exactly that text.
std::string Stringize(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    std::string literal = "\"";
    if (begin != std::string::npos)
    {
        for (std::size_t i = begin; i <= end; ++i)
        {
            const char c = text[i];
            if (c == '"' || c == '\\')
                literal += '\\';
            if (c == '\n')
                literal += "\\n";
            else if (c == '\r')
                literal += "\\r";
            else
                literal += c;
        }
    }
    literal += '"';
    return literal;
}

void WarnRedefinition(const std::string& name, const std::string& oldText, const std::string& newText)
{
    std::cerr << "WARNING: " << name << " allready defined as " << oldText << " now redifined as " << newText
              << std::endl;
}

} // namespace

kelDefineFunction::kelDefineFunction(const std::list<kelToken>& parameters, const std::list<kelToken>& body)
    : m_Parameters(parameters), m_Body(body)
{
}

std::string kelDefineFunction::TokensToText(const std::list<kelToken>& tokens)
{
    std::string text;
    for (const kelToken& token : tokens)
    {
        if (token.IsString())
            text += '"' + token.GetString() + '"';
        else if (token.IsChar())
            text += '\'' + token.GetString() + '\'';
        else
            text += token.GetString();
    }
    return text;
}

// define-directive := "#define" identifier [ "(" [ identifier { [","] identifier } ] ")" ] replacement line-end
bool kelPreProcessor::ProcessDefineSymbol()
{
    kelToken name;
    if (!m_MainTokenizer.GetRealToken(name, false) || !name.IsIdentifier())
        return false;
    kelToken next;
    // Only a "(" directly after the name makes a function-like macro.
    if (m_MainTokenizer.PeekNextToken(next) && next.IsParenthisOpen())
    {
        std::list<kelToken> parameters;
        std::list<kelToken> body;
        if (!ReadArgumentTokens(parameters) || !ReadFunctionBody(body))
            return false;
        if (IsProcessingEnabled())
        {
            kelDefineFunction macro(parameters, body);
            const auto old = m_Functions.find(name.GetString());
            if (old != m_Functions.end())
            {
                WarnRedefinition(name.GetString(), old->second.GetBodyText(), macro.GetBodyText());
                old->second = std::move(macro);
            }
            else
            {
                m_Functions.emplace(name.GetString(), std::move(macro));
            }
        }
        return true;
    }

    // An empty value leaves the line end in the stream.
    std::list<kelToken> tokens;
    if (m_MainTokenizer.PeekRealToken(next, false) && !next.IsNewLine() && !ReadLineTokens(tokens))
        return false;
    if (m_MainTokenizer.IsError())
        return false;
    StripComments(tokens);
    const std::string value = kelDefineFunction::TokensToText(tokens);
    if (IsProcessingEnabled())
    {
        const auto old = m_Symbols.find(name.GetString());
        if (old != m_Symbols.end())
        {
            WarnRedefinition(name.GetString(), old->second, value);
            old->second = value;
        }
        else
        {
            m_Symbols.emplace(name.GetString(), value);
        }
    }
    return true;
}

// parameter-list := "(" [ identifier { [","] identifier } ] ")"
bool kelPreProcessor::ReadArgumentTokens(std::list<kelToken>& parameters)
{
    kelToken token;
    if (!m_MainTokenizer.PeekRealToken(token, true) || !token.IsParenthisOpen())
        return false;
    m_MainTokenizer.ReadNextToken();
    while (m_MainTokenizer.PeekRealToken(token, true))
    {
        if (token.IsParenthisClose())
        {
            m_MainTokenizer.ReadNextToken();
            return true;
        }
        if (!token.IsIdentifier())
            return false;
        m_MainTokenizer.ReadNextToken();
        parameters.push_back(token);
        if (m_MainTokenizer.PeekRealToken(token, true) && IsComma(token))
            m_MainTokenizer.ReadNextToken();
    }
    return false;
}

// replacement := { token | "\" line-end } ; up to the line end that is not continued
bool kelPreProcessor::ReadFunctionBody(std::list<kelToken>& body)
{
    kelToken token;
    m_MainTokenizer.PeekRealToken(token, false);
    kelToken secondWord;
    std::list<kelToken> swallowed;
    while (ReadRawToken(m_MainTokenizer, token, swallowed, secondWord))
    {
        if (token.IsNewLine())
            break;
        if (token.IsBackslash())
        {
            kelToken lineEnd;
            if (!m_MainTokenizer.PeekNextToken(lineEnd))
            {
                if (m_MainTokenizer.IsError())
                    return false;
                body.push_back(token);
                break;
            }
            if (!lineEnd.IsNewLine())
                return false;
            m_MainTokenizer.ReadNextToken();
            body.push_back(lineEnd);
            continue;
        }
        if (EndsLine(token, swallowed, secondWord, body))
            break;
    }
    if (m_MainTokenizer.IsError())
        return false;
    StripComments(body);
    return true;
}

// undef-directive := "#undef" identifier
bool kelPreProcessor::ProcessUndefSymbol()
{
    kelToken name;
    if (!m_MainTokenizer.GetRealToken(name, false) || !name.IsIdentifier())
        return false;
    if (IsProcessingEnabled())
    {
        DeleteSymbolIfDefined(name.GetString());
        // A function-like macro of the name goes as well; otherwise it could never be removed.
        m_Functions.erase(name.GetString());
    }
    return true;
}

bool kelPreProcessor::GetSymbolIfDefined(const std::string& name, std::string& value) const
{
    const auto symbol = m_Symbols.find(name);
    if (symbol != m_Symbols.end())
    {
        value = symbol->second;
        return true;
    }
    if (const char* builtin = FindBuiltinValue(name))
    {
        value = builtin;
        return true;
    }
    return false;
}

bool kelPreProcessor::DeleteSymbolIfDefined(const std::string& name)
{
    return m_Symbols.erase(name) > 0;
}

bool kelPreProcessor::IsDefineFunction(const std::string& name) const
{
    return m_Functions.find(name) != m_Functions.end();
}

bool kelPreProcessor::IsBeingExpanded(const std::string& name) const
{
    for (const std::string& active : m_ActiveMacros)
        if (active == name)
            return true;
    return false;
}

// Counts the characters that the expansion of the current macro use copies; beyond
// the bound it fails, naming the macro used in the text.
void kelPreProcessor::ChargeExpansion(std::size_t characters)
{
    m_nExpansionSize += characters;
    if (m_nExpansionSize > kMaxExpansionSize)
        FailExpansion("macro " + m_strExpansionName + " expands into more than " + std::to_string(kMaxExpansionSize) +
                      " characters");
}

void kelPreProcessor::FailExpansion(const std::string& message)
{
    if (!m_bExpansionFailed)
        std::cerr << "ERROR: " << message << std::endl;
    m_bExpansionFailed = true;
}

kelTokenizer& kelPreProcessor::RescanTokenizer(int depth)
{
    while (static_cast<int>(m_RescanTokenizers.size()) <= depth)
    {
        m_RescanTokenizers.push_back(m_AuxTokenizer);
        m_RescanTexts.push_back(m_strAuxText);
    }
    return m_RescanTokenizers[static_cast<std::size_t>(depth)];
}

// The expansion of one token. Only identifiers expand: object-like symbols and
// built-in names first, then function-like macros whose call can be read. A macro
// met again inside its own expansion would expand without end, so it fails
// preprocessing with a message instead.
bool kelPreProcessor::ProcessDefineSearch(kelTokenizer& tokenizer, const kelToken& token, std::string& text)
{
    if (token.IsIdentifier() && !m_bExpansionFailed)
    {
        const std::string& name = token.GetString();
        const auto symbol = m_Symbols.find(name);
        const char* builtin = symbol == m_Symbols.end() ? FindBuiltinValue(name) : nullptr;
        if (builtin)
        {
            text = builtin;
            return true;
        }
        if (symbol != m_Symbols.end())
        {
            if (IsBeingExpanded(name))
            {
                FailExpansion("macro " + name + " expands into itself");
            }
            else
            {
                m_ActiveMacros.push_back(name);
                text = RecursiveProcessDefineSerach(symbol->second);
                m_ActiveMacros.pop_back();
                return true;
            }
        }
        else if (IsDefineFunction(name))
        {
            bool argumentsRead = false;
            std::string body;
            if (ProcessDefineFunctionIfDefined(tokenizer, name, body, argumentsRead))
            {
                m_ActiveMacros.push_back(name);
                text = RecursiveProcessDefineSerach(body);
                m_ActiveMacros.pop_back();
                return true;
            }
        }
    }
    text.clear();
    AppendRepresentation(text, token);
    return false;
}

// Expands every token of a replacement text again, with a tokenizer of its own, so
// a function-like macro found here takes its arguments from this text only.
std::string kelPreProcessor::RecursiveProcessDefineSerach(const std::string& text)
{
    std::string result;
    if (m_bExpansionFailed)
        return result;
    if (m_nExpansionDepth >= kMaxExpansionDepth)
    {
        FailExpansion("macro expansion nested deeper than " + std::to_string(kMaxExpansionDepth) + " levels");
        return result;
    }
    kelTokenizer& tokenizer = RescanTokenizer(m_nExpansionDepth);
    ++m_nExpansionDepth;
    SetSourceText(tokenizer, text);
    result.reserve(text.size());
    kelToken token;
    std::string fragment;
    std::list<kelToken> swallowed;
    while (!m_bExpansionFailed && ReadRawToken(tokenizer, token, swallowed))
    {
        ProcessDefineSearch(tokenizer, token, fragment);
        const std::size_t before = result.size();
        result += fragment;
        for (const kelToken& whitespace : swallowed)
            result += whitespace.GetString();
        // A character counts at every level it is copied through.
        ChargeExpansion(result.size() - before);
    }
    if (tokenizer.IsError())
        FailExpansion("macro " + (m_ActiveMacros.empty() ? std::string() : m_ActiveMacros.back()) +
                      " expands into unreadable text (tokenizer error " +
                      std::to_string(tokenizer.GetErrorCode()) + ")");
    --m_nExpansionDepth;
    return result;
}

// A call of a function-like macro whose name was just read from `tokenizer`. When
// its arguments cannot be read, the tokenizer is put back and the name stands.
bool kelPreProcessor::ProcessDefineFunctionIfDefined(kelTokenizer& tokenizer, const std::string& name,
                                                     std::string& text, bool& argumentsRead)
{
    argumentsRead = true;
    const auto macro = m_Functions.find(name);
    if (macro == m_Functions.end())
        return false;
    kelTokenizerState* state = tokenizer.SaveState();
    std::list<std::pair<kelToken, std::list<kelToken>>> arguments;
    if (!ReadActualArgumentTokens(tokenizer, macro->second.GetParameters(), arguments) || tokenizer.IsError())
    {
        tokenizer.RestoreState(state);
        argumentsRead = false;
        return false;
    }
    tokenizer.DeleteState(state);
    if (IsBeingExpanded(name))
    {
        FailExpansion("macro " + name + " expands into itself");
        return false;
    }
    text = SubstituteBody(macro->second, arguments);
    return !m_bExpansionFailed;
}

// arguments := "(" [ argument { "," argument } ] ")" ; parentheses nest inside an argument
bool kelPreProcessor::ReadActualArgumentTokens(kelTokenizer& tokenizer, const std::list<kelToken>& parameters,
                                               std::list<std::pair<kelToken, std::list<kelToken>>>& arguments)
{
    kelToken token;
    if (!tokenizer.PeekRealToken(token, true) || !token.IsParenthisOpen())
        return false;
    tokenizer.ReadNextToken();
    int depth = 0;
    for (const kelToken& formal : parameters)
    {
        if (!tokenizer.PeekRealToken(token, true) || (depth == 0 && token.IsParenthisClose()))
            break;
        std::list<kelToken> argument;
        bool endedByComma = false;
        while (tokenizer.PeekNextToken(token) && !tokenizer.IsError())
        {
            if (depth == 0 && (token.IsParenthisClose() || IsComma(token)))
            {
                endedByComma = IsComma(token);
                break;
            }
            if (token.IsParenthisOpen())
                ++depth;
            else if (token.IsParenthisClose())
                --depth;
            std::list<kelToken> swallowed;
            ReadRawToken(tokenizer, token, swallowed);
            argument.push_back(token);
            argument.splice(argument.end(), swallowed);
        }
        if (endedByComma)
            tokenizer.ReadNextToken();
        arguments.emplace_back(formal, std::move(argument));
    }
    if (arguments.size() < parameters.size() || !tokenizer.PeekRealToken(token, true) || !token.IsParenthisClose())
        return false;
    tokenizer.ReadNextToken();
    return true;
}

// The body with its parameters replaced. An argument is expanded before it is put
// in, except beside "#" and "##", which work on the argument as written; the body
// as a whole is expanded again afterwards. Only identifiers are replaced, so a
// string constant in the body stays what it is.
std::string kelPreProcessor::SubstituteBody(const kelDefineFunction& macro,
                                            const std::list<std::pair<kelToken, std::list<kelToken>>>& arguments)
{
    const std::list<kelToken>& body = macro.GetBody();
    std::string text;
    std::string value;
    for (auto it = body.begin(); it != body.end() && !m_bExpansionFailed; ++it)
    {
        bool stringize = false;
        bool afterJoin = false;
        if (it->IsPreProcessorStart())
        {
            stringize = true;
            it = SkipBlanks(std::next(it), body.end());
            if (it == body.end())
                break;
        }
        if (it->IsPreProcConcatenate())
        {
            afterJoin = true;
            TrimTrailingBlanks(text);
            it = SkipBlanks(std::next(it), body.end());
            if (it == body.end())
                break;
        }
        const auto following = SkipBlanks(std::next(it), body.end());
        const bool beforeJoin = following != body.end() && following->IsPreProcConcatenate();

        std::string fragment;
        const std::list<kelToken>* argument = nullptr;
        if (it->IsIdentifier())
            for (const auto& pair : arguments)
                if (pair.first.GetString() == it->GetString())
                {
                    argument = &pair.second;
                    break;
                }
        if (argument)
        {
            fragment = kelDefineFunction::TokensToText(*argument);
            if (!stringize && !afterJoin && !beforeJoin)
                fragment = RecursiveProcessDefineSerach(fragment);
        }
        else if (it->IsIdentifier() && GetSymbolIfDefined(it->GetString(), value))
        {
            fragment = value;
        }
        else
        {
            AppendRepresentation(fragment, *it);
        }
        const std::size_t before = text.size();
        if (stringize)
            text += Stringize(fragment);
        else
            text += fragment;
        // Counted here as well as in the rescan, so a body that repeats a large
        // argument is bounded before the rescan begins.
        ChargeExpansion(text.size() - before);
    }
    return text;
}
