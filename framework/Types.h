#pragma once
// Basic types of the framework layer: the program's code speaks in these, never in Qt's.

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

using String = QString;
using Int32 = std::int32_t;

// Framework objects are shared; nil is an empty reference.
template <class T>
using Ref = std::shared_ptr<T>;

class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const std::string& what) : std::runtime_error(what) {}
};

// Raised when a member of a missing object is used.
class NilObjectException : public RuntimeException {
public:
    explicit NilObjectException(const std::string& what = "nil object") : RuntimeException(what) {}
};

// Returns the object, or raises NilObjectException when there is none.
template <class P>
auto& Deref(const P& p)
{
    if (!p)
        throw NilObjectException();
    return *p;
}

// The colour type of controls: 0xRRGGBB.
using Color = std::uint32_t;
constexpr Color RGB(int r, int g, int b)
{
    return (Color(r & 255) << 16) | (Color(g & 255) << 8) | Color(b & 255);
}
