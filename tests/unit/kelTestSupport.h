// Test support shared by the unit tests.
#ifndef TARVO_KELTESTSUPPORT_H
#define TARVO_KELTESTSUPPORT_H

#include <iostream>
#include <sstream>
#include <string>

// Redirects standard output into a string for the lifetime of the object.
class CoutCapture
{
public:
    CoutCapture() : m_pOld(std::cout.rdbuf(m_Buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_pOld); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string Text() const { return m_Buffer.str(); }

private:
    std::ostringstream m_Buffer;
    std::streambuf* m_pOld;
};

#endif
