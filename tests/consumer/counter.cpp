// The implementation behind counter.h.
#include <string>

#include "tarvo_cpp.h"

#include "counter.h"

// Implements a plain addition function and a counter object whose steps change one stored value
// that describe() reports.
int counter_add(int a, int b)
{
    return a + b;
}

Counter::Counter(int start) : m_nValue(start) {}

Counter::~Counter() {}

int Counter::step(int by)
{
    m_nValue += by;
    return m_nValue;
}

std::string Counter::describe()
{
    return "counter at " + std::to_string(m_nValue);
}
