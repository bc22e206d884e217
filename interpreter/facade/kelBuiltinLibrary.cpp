// Built-in library: the bodies of the built-in native functions and their
// registration at the start of every run.
#include "facade/kelBuiltinLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "kelInterpreterOutputInterface.h"
#include "facade/kelFacadeState.h"
#include "facade/kelModuleLoader.h"
#include "facade/kelNativeFunctionDeclarationNode.h"
#include "facade/kelScriptFile.h"
#include "kelScriptInterpreter.h"
#include "kelInterpreterEnvironmentInterface.h"
#include "kelnativehlp.h"
#include "platform.h"

namespace {

// The stream of the open file under `handle`, or null.
FILE* OpenFile(int handle)
{
    FILE* const* const file = kelFacadeState::s_Files.Find(handle);
    return file ? *file : nullptr;
}

std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// The text of a string built-in's argument: the characters a char* parameter
// would point at, up to the first NUL, with their count. The wrapper reads them
// in place, so a built-in that reads one character of a long text costs nothing
// in its length.
struct TextParameter
{
    std::string_view text;
};

std::string_view View(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

int StringLength(TextParameter s)
{
    return static_cast<int>(s.text.size());
}

char StringAt(TextParameter s, int pos)
{
    return pos >= 0 && static_cast<std::size_t>(pos) < s.text.size() ? s.text[static_cast<std::size_t>(pos)] : '\0';
}

std::string StringSetChar(TextParameter s, int pos, char ch)
{
    std::string text(s.text);
    if (pos >= 0 && pos < static_cast<int>(text.size()))
        text[static_cast<std::size_t>(pos)] = ch;
    else
        text += ch;
    return text;
}

int StringFind(TextParameter s, TextParameter search)
{
    const std::string_view::size_type found = s.text.find(search.text);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

std::string StringSubstr(TextParameter s, int start, int length)
{
    const int size = static_cast<int>(s.text.size());
    if (start < 0 || start >= size || length == 0)
        return std::string();
    const int count = length < 0 || length > size - start ? size - start : length;
    return std::string(s.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

std::string StringInsert(TextParameter s, int pos, TextParameter insert)
{
    std::string text(s.text);
    const int size = static_cast<int>(text.size());
    const int at = pos < 0 ? 0 : (pos > size ? size : pos);
    text.insert(static_cast<std::size_t>(at), insert.text);
    return text;
}

std::string StringErase(TextParameter s, int pos, int length)
{
    std::string text(s.text);
    if (pos < 0 || pos >= static_cast<int>(text.size()))
        return text;
    text.erase(static_cast<std::size_t>(pos),
               length < 0 ? std::string::npos : static_cast<std::size_t>(length));
    return text;
}

std::string StringReplace(TextParameter s, int pos, int length, TextParameter replace)
{
    std::string text(s.text);
    const int size = static_cast<int>(text.size());
    const int at = pos < 0 ? 0 : (pos > size ? size : pos);
    text.replace(static_cast<std::size_t>(at),
                 length < 0 ? std::string::npos : static_cast<std::size_t>(length), replace.text);
    return text;
}

// The environment owns every wrapper handed to it, also a refused one, so the
// result needs no handling here.
template <class Wrapper, class Function>
void Register(kelInterpreterEnvironmentInterface& environment, Function function, const char* prototype)
{
    environment.AddNativeFunction(new Wrapper(function, prototype));
}

// The wrapper of a built-in that cannot see the call stack: its function reads
// only its arguments, all taken by value, changes nothing outside its result (no
// output, input, files, environment or modules) and raises no error, so its calls
// run without a frame.
template <class Wrapper>
class StackFree : public Wrapper, public kelStackFreeWrapper
{
public:
    using Wrapper::Wrapper;
};

// Registers a built-in that cannot see the call stack.
template <class Wrapper, class Function>
void RegisterStackFree(kelInterpreterEnvironmentInterface& environment, Function function, const char* prototype)
{
    environment.AddNativeFunction(new StackFree<Wrapper>(function, prototype));
}

typedef NativeFcnWrapper1<double, double> MathFunction1;
typedef NativeFcnWrapper2<double, double, double> MathFunction2;
typedef NativeFcnWrapper1<int, char*> TextToInt;

} // namespace

namespace kelNative {

// The string built-ins only read their texts, and nothing else runs while they do,
// so a stored text is read in place without taking a share of it: the value it is
// read from outlives the call unchanged. Any other value's string reading is copied,
// up to its first NUL.
template <class P>
class Argument<P, TextParameter>
{
public:
    explicit Argument(const kelInterpreterValue& value)
    {
        std::size_t length = 0;
        if (const char* stored = value.GetStoredText(length)) {
            m_Value.text = std::string_view(stored, length);
            return;
        }
        m_strCopy = value.GetString();
        m_Value.text = std::string_view(m_strCopy);
        m_Value.text = m_Value.text.substr(0, m_Value.text.find('\0'));
    }
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    TextParameter& Get() { return m_Value; }
    kelInterpreterValue WrittenBack() const { return kelInterpreterValue(std::string(m_Value.text)); }

private:
    std::string m_strCopy;
    TextParameter m_Value;
};

} // namespace kelNative

std::string BuiltinStringRead()
{
    char buffer[1024];
    if (!std::fgets(buffer, sizeof(buffer), stdin))
        return std::string();
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

int BuiltinStringNpos()
{
    return -1;
}

int BuiltinStringLength(char* s)
{
    return StringLength({View(s)});
}

char BuiltinStringAt(char* s, int pos)
{
    return StringAt({View(s)}, pos);
}

std::string BuiltinStringSetChar(char* s, int pos, char ch)
{
    return StringSetChar({View(s)}, pos, ch);
}

int BuiltinStringFind(char* s, char* search)
{
    return StringFind({View(s)}, {View(search)});
}

std::string BuiltinStringSubstr(char* s, int start, int length)
{
    return StringSubstr({View(s)}, start, length);
}

std::string BuiltinStringInsert(char* s, int pos, char* insert)
{
    return StringInsert({View(s)}, pos, {View(insert)});
}

std::string BuiltinStringErase(char* s, int pos, int length)
{
    return StringErase({View(s)}, pos, length);
}

std::string BuiltinStringReplace(char* s, int pos, int length, char* replace)
{
    return StringReplace({View(s)}, pos, length, {View(replace)});
}

int BuiltinFOpen(char* fileName, char* mode)
{
    if (!fileName || !mode)
        return 0;
    FILE* const file = std::fopen(fileName, mode);
    return file ? static_cast<int>(kelFacadeState::s_Files.Add(file)) : 0;
}

int BuiltinFClose(int file)
{
    FILE* const stream = OpenFile(file);
    if (!stream)
        return EOF;
    kelFacadeState::s_Files.Remove(file);
    return std::fclose(stream) == 0 ? 0 : EOF;
}

int BuiltinFEof(int file)
{
    FILE* const stream = OpenFile(file);
    return stream ? std::feof(stream) : 1;
}

int BuiltinFError(int file)
{
    FILE* const stream = OpenFile(file);
    return stream ? std::ferror(stream) : 1;
}

int BuiltinFPuts(char* text, int file)
{
    FILE* const stream = OpenFile(file);
    if (!stream || !text)
        return EOF;
    return std::fputs(text, stream) < 0 ? EOF : 0;
}

int BuiltinFGets(std::string& text, int file)
{
    FILE* const stream = OpenFile(file);
    char buffer[512];
    if (!stream || !std::fgets(buffer, sizeof(buffer), stream))
        return 0;
    text = buffer;
    return static_cast<int>(text.size());
}

std::string BuiltinGetEnv(char* name)
{
    const char* const value = name ? std::getenv(name) : nullptr;
    return Text(value);
}

int BuiltinPutEnv(char* nameValue)
{
    return PlatformPutEnv(nameValue);
}

void BuiltinExit(int code)
{
    std::cout.flush();
    std::exit(code);
}

int BuiltinSystem(char* command)
{
    std::cout.flush();
    return PlatformSystem(command);
}

bool BuiltinSplitPath(char* path, std::string& drive, std::string& directory, std::string& fileName,
                      std::string& extension)
{
    return SplitPath(path ? path : "", drive, directory, fileName, extension);
}

int BuiltinPrintLn(char* s)
{
    const char* const text = s ? s : "";
    std::cout << text << std::endl;
    if (g_pOutputInterface) {
        g_pOutputInterface->WriteText(text);
        g_pOutputInterface->WriteLineEnd();
    }
    return 0;
}

int BuiltinPrint(char* s)
{
    const char* const text = s ? s : "";
    std::cout << text;
    if (g_pOutputInterface)
        g_pOutputInterface->WriteText(text);
    return 0;
}

int BuiltinErrorLn(char* s)
{
    std::cerr << (s ? s : "") << std::endl;
    return 0;
}

int BuiltinSleep(int delay)
{
    PlatformSleep(delay);
    return delay;
}

int BuiltinLoadDll(char* fileName)
{
    kelScriptInterpreter* const interpreter = GetCurrentInterpreter();
    long handle = 0;
    if (!interpreter || !interpreter->LoadModule(Text(fileName), &handle))
        return 0;
    return static_cast<int>(handle);
}

int BuiltinUnloadDll(int module)
{
    kelScriptInterpreter* const interpreter = GetCurrentInterpreter();
    return interpreter && interpreter->UnLoadModule(module) ? 1 : 0;
}

// The order is fixed: a script that defines a function of a built-in's name and
// parameter types is refused because the built-in is already in the table. The
// built-ins registered by RegisterStackFree are those whose calls run without a
// frame: the mathematical functions and the string functions but string_read.
void RegisterBuiltinFunctions(kelInterpreterEnvironmentInterface& environment)
{
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::fabs(d); }, "double fabs( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::sin(d); }, "double sin( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::asin(d); }, "double asin( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::sinh(d); }, "double sinh( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::cos(d); }, "double cos( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::acos(d); }, "double acos( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::cosh(d); }, "double cosh( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::tan(d); }, "double tan( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::atan(d); }, "double atan( double d );");
    RegisterStackFree<MathFunction2>(environment, +[](double d1, double d2) { return std::atan2(d1, d2); },
                                     "double atan2( double d1, double d2 );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::tanh(d); }, "double tanh( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::sqrt(d); }, "double sqrt( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::exp(d); }, "double exp( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::log(d); }, "double log( double d );");
    RegisterStackFree<MathFunction1>(environment, +[](double d) { return std::log10(d); }, "double log10( double d );");
    RegisterStackFree<MathFunction2>(environment, +[](double d1, double d2) { return std::pow(d1, d2); },
                                     "double pow( double d1, double d2 );");

    Register<NativeFcnWrapper0<std::string>>(environment, &BuiltinStringRead, "string string_read();");
    RegisterStackFree<NativeFcnWrapper0<int>>(environment, &BuiltinStringNpos, "int string_npos();");
    RegisterStackFree<NativeFcnWrapper1<int, TextParameter>>(environment, &StringLength,
                                                             "int string_length( string s );");
    RegisterStackFree<NativeFcnWrapper2<char, TextParameter, int>>(environment, &StringAt,
                                                                   "char string_at( string s, int iPos );");
    RegisterStackFree<NativeFcnWrapper3<std::string, TextParameter, int, char>>(
        environment, &StringSetChar, "string string_setchar( string s, int iPos, char ch );");
    RegisterStackFree<NativeFcnWrapper2<int, TextParameter, TextParameter>>(
        environment, &StringFind, "int string_find( string s, string sSearch );");
    RegisterStackFree<NativeFcnWrapper3<std::string, TextParameter, int, int>>(
        environment, &StringSubstr, "string string_substr( string s, int iStartPos, int iLength );");
    RegisterStackFree<NativeFcnWrapper3<std::string, TextParameter, int, TextParameter>>(
        environment, &StringInsert, "string string_insert( string s, int iPos, string sInsert );");
    RegisterStackFree<NativeFcnWrapper3<std::string, TextParameter, int, int>>(
        environment, &StringErase, "string string_erase( string s, int iPos, int iLength );");
    RegisterStackFree<NativeFcnWrapper4<std::string, TextParameter, int, int, TextParameter>>(
        environment, &StringReplace, "string string_replace( string s, int iPos, int iLength, string sReplace );");

    Register<NativeFcnWrapper2<int, char*, char*>>(environment, &BuiltinFOpen,
                                                   "int fopen( string sFileName, string sMode );");
    Register<NativeFcnWrapper1<int, int>>(environment, &BuiltinFClose, "int fclose( int hFile );");
    Register<NativeFcnWrapper1<int, int>>(environment, &BuiltinFEof, "int feof( int hFile );");
    Register<NativeFcnWrapper1<int, int>>(environment, &BuiltinFError, "int ferror( int hFile );");
    Register<NativeFcnWrapper2<int, char*, int>>(environment, &BuiltinFPuts,
                                                 "int fputs( string sFileName, int hFile );");
    Register<RefNativeFcnWrapper2<int, _Ref<std::string>, _Val<int>>>(environment, &BuiltinFGets,
                                                                      "int fgets( string & sText, int hFile );");

    Register<NativeFcnWrapper1<std::string, char*>>(environment, &BuiltinGetEnv, "string getenv( string sName );");
    Register<TextToInt>(environment, &BuiltinPutEnv, "int putenv( string sNameValue );");
    Register<NativeVoidFcnWrapper1<int>>(environment, &BuiltinExit, "void exit( int iValue );");
    Register<TextToInt>(environment, &BuiltinSystem, "int system( string s );");
    Register<RefNativeFcnWrapper5<bool, _Val<char*>, _Ref<std::string>, _Ref<std::string>, _Ref<std::string>,
                                  _Ref<std::string>>>(
        environment, &BuiltinSplitPath,
        "bool splitpath( string sPath, string & sDrive, string & sDir, string & sFileName, string & sExt );");

    Register<TextToInt>(environment, &BuiltinPrintLn, "int PrintLn( string s );");
    Register<TextToInt>(environment, &BuiltinPrint, "int __print( string s );");
    Register<TextToInt>(environment, &BuiltinPrintLn, "int __println( string s );");
    Register<TextToInt>(environment, &BuiltinErrorLn, "int __errorln( string s );");
    Register<NativeFcnWrapper1<int, int>>(environment, &BuiltinSleep, "void __sleep( int iDelay );");
    Register<TextToInt>(environment, &BuiltinLoadDll, "int __loaddll( string s );");
    Register<NativeFcnWrapper1<int, int>>(environment, &BuiltinUnloadDll, "int __unloaddll( int hDll );");
}

void kelScriptInterpreter::InitRuntimeEnvironment()
{
    ReleaseUnloadedModules(m_Environment);
    RegisterBuiltinFunctions(m_Environment);
}
