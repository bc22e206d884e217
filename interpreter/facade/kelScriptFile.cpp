// Facade: reading script files through include directories, splitting paths and
// writing text files.
#include "facade/kelScriptFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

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

// Whether a name can be opened for reading at all.
bool FileExists(const std::string& fileName)
{
    std::ifstream in(fileName);
    return in.is_open();
}

enum class Candidate
{
    Missing,
    NotRegular,
    Regular
};

// Only regular files are read: a device such as /dev/zero or a pipe may never end,
// and a directory cannot be read. They are passed over like missing files, so the
// search goes on.
Candidate Classify(const std::string& fileName)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return Candidate::Missing;
    if (!std::filesystem::is_regular_file(status))
        return Candidate::NotRegular;
    return FileExists(fileName) ? Candidate::Regular : Candidate::Missing;
}

void ReportUnreadable(const std::string& fileName, const std::string& reason)
{
    std::cerr << "ERROR: cannot read " << fileName << ": " << reason << std::endl;
}

// Splits a file's content into lines. Each line gets a "\n", and a content that
// ends with a line end gets one more, exactly as a line reader that meets end of
// file on an empty last line would give it; a carriage return before a line feed
// or at the very end goes with the line end.
std::string SplitLines(const std::string& content)
{
    std::string text;
    text.reserve(content.size() + 1);
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = content.find('\n', begin);
        std::size_t lineEnd = end == std::string::npos ? content.size() : end;
        if (lineEnd > begin && content[lineEnd - 1] == '\r')
            --lineEnd;
        text.append(content, begin, lineEnd - begin);
        text += '\n';
        if (end == std::string::npos)
            return text;
        begin = end + 1;
    }
}

// Reads the whole file, failing beyond kelMaxScriptFileSize bytes. The size is
// counted while reading as well, for a file that grows or does not tell its size.
bool ReadLines(const std::string& fileName, std::string& text)
{
    const std::string tooLarge = "larger than " + std::to_string(kelMaxScriptFileSize) + " bytes";
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    if (!error && size > kelMaxScriptFileSize) {
        ReportUnreadable(fileName, tooLarge);
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open()) {
        ReportUnreadable(fileName, "it cannot be opened");
        return false;
    }
    std::string content;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (content.size() > kelMaxScriptFileSize) {
            ReportUnreadable(fileName, tooLarge);
            return false;
        }
    }
    if (in.bad()) {
        ReportUnreadable(fileName, "read error");
        return false;
    }
    text = SplitLines(content);
    return true;
}

} // namespace

bool ReadScript(const char* fileName, std::string& text, const std::list<std::string>& includeDirs)
{
    if (!fileName)
        return false;
    const std::string name(fileName);
    std::list<std::string> candidates(1, name);
    for (const std::string& directory : includeDirs)
        candidates.push_back(AppendPathSeparator(directory) + name);
    std::list<std::string> passedOver;
    for (const std::string& candidate : candidates) {
        switch (Classify(candidate)) {
        case Candidate::Regular:
            return ReadLines(candidate, text);
        case Candidate::NotRegular:
            passedOver.push_back(candidate);
            break;
        case Candidate::Missing:
            break;
        }
    }
    // Only when nothing was read: a file found further on makes these no failure.
    for (const std::string& candidate : passedOver)
        ReportUnreadable(candidate, "not a regular file");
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
