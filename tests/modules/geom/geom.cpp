// The implementation behind geom.h; the destructor reports which object it ends.
#include <iostream>
#include <string>

#include "tarvo_cpp.h"

#include "geom.h"

int geom_add(int a, int b)
{
    return a + b;
}

Rect::Rect() : m_nWidth(1), m_nHeight(1) {}

Rect::Rect(int width, int height) : m_nWidth(width), m_nHeight(height) {}

// Prints the size held at destruction, not at construction: a 2 by 3 object after grow(1) reports
// "~Rect 3x4".
Rect::~Rect()
{
    std::cout << "~Rect " << m_nWidth << "x" << m_nHeight << std::endl;
}

int Rect::area()
{
    return scaled(1);
}

void Rect::grow(int by)
{
    m_nWidth += by;
    m_nHeight += by;
}

std::string Rect::describe()
{
    return std::to_string(m_nWidth) + " by " + std::to_string(m_nHeight);
}

int Rect::scaled(int factor)
{
    // The factor multiplies the area once, not each side: 2 on 3 by 4 gives 24, not 48.
    return factor * m_nWidth * m_nHeight;
}
