// Test support for the documentation tests: reading the pages and the sources they
// are checked against, and picking sections and table rows out of a page.
#ifndef TARVO_TARVODOCSSUPPORT_H
#define TARVO_TARVODOCSSUPPORT_H

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A file of the source tree by its path relative to the tree's root; a file that
// cannot be read fails the test that asked for it.
inline std::string ReadSourceFile(const std::string& relativePath)
{
    const std::string path = std::string(TARVO_SOURCE_DIR) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The text of the section that begins with the heading line "## heading", up to the
// next heading of that level; empty (and a failure) when there is no such section.
inline std::string PageSection(const std::string& page, const std::string& heading)
{
    const std::string start = "\n## " + heading + "\n";
    const std::string::size_type begin = page.find(start);
    EXPECT_NE(begin, std::string::npos) << "the page has no section \"" << heading << "\"";
    if (begin == std::string::npos)
        return std::string();
    const std::string::size_type end = page.find("\n## ", begin + start.size());
    return page.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

// The first capture group of every match of `pattern` in `text`, in order.
inline std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

inline std::set<int> ToNumbers(const std::vector<std::string>& texts)
{
    std::set<int> numbers;
    for (const std::string& text : texts)
        numbers.insert(std::stoi(text));
    return numbers;
}

// The elements of `a` that `b` lacks, as a text for a failure message.
inline std::string Missing(const std::set<int>& a, const std::set<int>& b)
{
    std::string text;
    for (int element : a)
        if (b.count(element) == 0)
            text += " " + std::to_string(element);
    return text;
}

// Expects the codes listed in `where` to be the codes that the program has.
inline void ExpectSameCodes(const std::set<int>& listed, const std::set<int>& existing, const std::string& where)
{
    EXPECT_EQ(Missing(existing, listed), "") << "codes of the program that " << where << " lacks";
    EXPECT_EQ(Missing(listed, existing), "") << "codes in " << where << " that the program does not have";
}

// The codes in the first column of a section's table rows ("| 1000 | ...").
inline std::set<int> TableCodes(const std::string& section)
{
    return ToNumbers(AllMatches(section, R"((?:^|\n)\| *(-?[0-9]+) *\|)"));
}

#endif
