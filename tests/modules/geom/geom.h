// A small C++ header that tarvo turns into an extension module: a free function
// and a class with two constructors, methods and a destructor.
#ifndef GEOM_H
#define GEOM_H

int geom_add(int a, int b);

class Rect
{
public:
    Rect();
    Rect(int width, int height);
    ~Rect();
    int area();
    void grow(int by);
    string describe();

private:
    int scaled(int factor);
    int m_nWidth;
    int m_nHeight;
};

#endif
