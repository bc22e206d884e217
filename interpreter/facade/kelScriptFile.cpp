// Facade: reading script files through include directories, splitting paths and
// writing text files.
#include "facade/kelScriptFile.h"

#include <cstring>
#include <fstream>

namespace {

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Include directories may be written with either separator, so one that already
// ends in "/" or "\\" is taken as it is; an empty name stays empty, so that the
// candidate becomes the plain file name again.
std::string AppendPathSeparator(const std::string& directory)
{
    std::string result = directory;
    if (!result.empty() && !IsPathSeparator(result.back()))
        result += '/';
    return result;
}

// A directory opens like a file on some platforms but cannot be read, so it does
// not count as an existing file and the search goes on.
bool FileExists(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in.is_open())
        return false;
    in.peek();
    return !in.bad();
}

// Reads the whole file line by line. Each line gets a "\n", and a file that ends
// with a line end gets one more, exactly as a line reader that meets end of file
// on an empty last line would give it.
bool ReadLines(const std::string& fileName, std::string& text)
{
    std::ifstream in(fileName);
    if (!in.is_open())
        return false;
    std::string result;
    std::string line;
    do {
        std::getline(in, line);
        if (in.bad())
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result += line;
        result += '\n';
    } while (!in.eof());
    text.swap(result);
    return true;
}

} // namespace

bool ReadScript(const char* fileName, std::string& text, const std::list<std::string>& includeDirs)
{
    if (!fileName)
        return false;
    const std::string name(fileName);
    if (FileExists(name))
        return ReadLines(name, text);
    for (const std::string& directory : includeDirs) {
        const std::string candidate = AppendPathSeparator(directory) + name;
        if (FileExists(candidate))
            return ReadLines(candidate, text);
    }
    return false;
}

bool SplitPath(const char* path, std::string& drive, std::string& directory, std::string& fileName,
               std::string& extension)
{
    const std::string text(path ? path : "");
    std::size_t start = 0;
    if (text.size() >= 2 && text[1] == ':')
        start = 2;
    drive = text.substr(0, start);

    std::size_t nameStart = start;
    for (std::size_t i = start; i < text.size(); ++i)
        if (IsPathSeparator(text[i]))
            nameStart = i + 1;
    directory = text.substr(start, nameStart - start);

    const std::size_t dot = text.rfind('.');
    const std::size_t extStart = (dot != std::string::npos && dot >= nameStart) ? dot : text.size();
    fileName = text.substr(nameStart, extStart - nameStart);
    extension = text.substr(extStart);
    return true;
}

bool WriteAsciiFile(const char* fileName, const std::string& text)
{
    if (!fileName)
        return false;
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return false;
    out.write(text.c_str(), static_cast<std::streamsize>(std::strlen(text.c_str())));
    out.close();
    return !out.fail();
}
