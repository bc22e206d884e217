// The C++ header that tarvo turns into an extension module: a free function and
// a class, written in words the script parser reads (string is std::string).
#ifndef COUNTER_H
#define COUNTER_H

int counter_add(int a, int b);

class Counter
{
public:
    Counter(int start);
    ~Counter();
    int step(int by);
    string describe();

private:
    int m_nValue;
};

#endif
