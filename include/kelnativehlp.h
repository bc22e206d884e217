// Native functions: the wrapper templates that make C++ functions callable from
// scripts. The library compiles them for its built-ins and every extension module
// compiles them for the functions it registers, so this header is public.
#ifndef TARVO_KELNATIVEHLP_H
#define TARVO_KELNATIVEHLP_H

#include <cstddef>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "dllexport.h"
#include "kelInterpreterValue.h"

/// Thrown by a wrapper that is called with an argument count it does not
/// implement: its prototype declares another number of parameters than the
/// wrapped C++ function has. The text names the count: "no (2) operator".
class TARVO_API kelNotImplementedException
{
public:
    explicit kelNotImplementedException(const std::string& message);
    kelNotImplementedException(const kelNotImplementedException& other);
    kelNotImplementedException& operator=(const kelNotImplementedException& other);
    virtual ~kelNotImplementedException();

    /// A copy of the message.
    std::string GetInfoString() const { return m_strMessage; }

private:
    std::string m_strMessage;
};

/// The base of every native-function wrapper. The function table reaches a wrapper
/// only through this class: it calls the operator for the number of arguments the
/// script passed, and a wrapper overrides exactly the one operator whose count is
/// its function's, so every other count ends in `kelNotImplementedException`.
///
/// The prototype is the function's declaration in the script language; the
/// reference flags, one per parameter, say which arguments are written back to
/// the caller's variables after the call. They are set once, when the prototype
/// is parsed at registration.
class TARVO_API NativeFcnWrapperBase
{
public:
    /// A wrapper for the function declared by `prototype`, e.g. "double sin( double d );".
    explicit NativeFcnWrapperBase(const std::string& prototype);
    virtual ~NativeFcnWrapperBase();
    // Wrappers are owned by the function table and never copied.
    NativeFcnWrapperBase(const NativeFcnWrapperBase&) = delete;
    NativeFcnWrapperBase& operator=(const NativeFcnWrapperBase&) = delete;

    /// Calls the function with nine arguments; the base throws "no (9) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                           kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6,
                                           kelInterpreterValue& v7, kelInterpreterValue& v8, kelInterpreterValue& v9);
    /// Calls the function with eight arguments; the base throws "no (8) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                           kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6,
                                           kelInterpreterValue& v7, kelInterpreterValue& v8);
    /// Calls the function with seven arguments; the base throws "no (7) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                           kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6,
                                           kelInterpreterValue& v7);
    /// Calls the function with six arguments; the base throws "no (6) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                           kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6);
    /// Calls the function with five arguments; the base throws "no (5) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                           kelInterpreterValue& v4, kelInterpreterValue& v5);
    /// Calls the function with four arguments; the base throws "no (4) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                           kelInterpreterValue& v4);
    /// Calls the function with three arguments; the base throws "no (3) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3);
    /// Calls the function with two arguments; the base throws "no (2) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2);
    /// Calls the function with one argument; the base throws "no (1) operator".
    virtual kelInterpreterValue operator()(kelInterpreterValue& v1);
    /// Calls the function without arguments; the base throws "no (0) operator".
    virtual kelInterpreterValue operator()();

    /// A copy of the prototype text.
    std::string GetPrototype() const { return m_strPrototype; }

    /// One flag per parameter, non-zero for a parameter whose value is written back.
    const std::vector<char>& GetReferenceFlags() const { return m_ReferenceFlags; }
    /// Replaces the flags; the registration sets them from the parsed prototype.
    void SetReferenceFlags(const std::vector<char>& flags) { m_ReferenceFlags = flags; }
    /// Whether argument `index` (from 0) is written back after the call.
    bool IsReferenceArgument(std::size_t index) const
    {
        return index < m_ReferenceFlags.size() && m_ReferenceFlags[index] != 0;
    }

private:
    std::string m_strPrototype;
    std::vector<char> m_ReferenceFlags;
};

/// Marks an argument of a Ref wrapper that the function receives by reference
/// (as T&); its value after the call is what a by-reference parameter writes back.
template <class T>
struct _Ref
{
};

/// Marks an argument of a Ref wrapper that the function receives by value (as T).
/// A plain type without a marker means the same.
template <class T>
struct _Val
{
};

/// The conversions between script values and C++ types that wrappers use. Only
/// the wrapper templates below need them.
namespace kelNative {

template <class T>
struct IsCharType
    : std::integral_constant<bool, std::is_same<T, char>::value || std::is_same<T, signed char>::value ||
                                       std::is_same<T, unsigned char>::value>
{
};

// Sorts a C++ type into the one conversion that serves it.
enum ConversionKind
{
    CONVERT_BOOL,
    CONVERT_CHAR,
    CONVERT_INTEGER,
    CONVERT_FLOATING,
    CONVERT_STRING,
    CONVERT_POINTER,
    CONVERT_NONE
};

template <class T>
struct KindOf
    : std::integral_constant<
          ConversionKind,
          std::is_same<T, bool>::value       ? CONVERT_BOOL
          : IsCharType<T>::value             ? CONVERT_CHAR
          : std::is_integral<T>::value       ? CONVERT_INTEGER
          : std::is_enum<T>::value           ? CONVERT_INTEGER
          : std::is_floating_point<T>::value ? CONVERT_FLOATING
          : std::is_same<T, std::string>::value ? CONVERT_STRING
          : (std::is_pointer<T>::value && !std::is_function<typename std::remove_pointer<T>::type>::value)
              ? CONVERT_POINTER
              : CONVERT_NONE>
{
};

template <class T, ConversionKind Kind = KindOf<T>::value>
struct Conversion
{
    static_assert(Kind != CONVERT_NONE, "no conversion between script values and this C++ type");
};

template <class T>
struct Conversion<T, CONVERT_BOOL>
{
    static T FromValue(const kelInterpreterValue& value) { return value.GetBool(); }
    static kelInterpreterValue ToValue(T value) { return kelInterpreterValue(static_cast<bool>(value)); }
};

template <class T>
struct Conversion<T, CONVERT_CHAR>
{
    static T FromValue(const kelInterpreterValue& value) { return static_cast<T>(value.GetChar()); }
    static kelInterpreterValue ToValue(T value) { return kelInterpreterValue(static_cast<char>(value)); }
};

template <class T>
struct Conversion<T, CONVERT_INTEGER>
{
    static T FromValue(const kelInterpreterValue& value) { return static_cast<T>(value.GetInt()); }
    static kelInterpreterValue ToValue(T value) { return kelInterpreterValue(static_cast<int>(value)); }
};

template <class T>
struct Conversion<T, CONVERT_FLOATING>
{
    static T FromValue(const kelInterpreterValue& value) { return static_cast<T>(value.GetDouble()); }
    static kelInterpreterValue ToValue(T value) { return kelInterpreterValue(static_cast<double>(value)); }
};

template <class T>
struct Conversion<T, CONVERT_STRING>
{
    static T FromValue(const kelInterpreterValue& value) { return value.GetString(); }
    static kelInterpreterValue ToValue(const T& value) { return kelInterpreterValue(value); }
};

// Text pointers carry strings; every other object pointer is an address, which
// scripts hold as an int.
template <class T>
struct Conversion<T, CONVERT_POINTER>
{
    static T FromValue(const kelInterpreterValue& value) { return static_cast<T>(static_cast<void*>(value)); }
    static kelInterpreterValue ToValue(T value)
    {
        if constexpr (std::is_same<typename std::remove_cv<typename std::remove_pointer<T>::type>::type,
                                   char>::value)
            return kelInterpreterValue(value ? static_cast<const char*>(value) : "");
        else
            return kelInterpreterValue(const_cast<void*>(static_cast<const volatile void*>(value)));
    }
};

// The C++ argument made from one script value for a parameter of type P (a
// value, a reference or a const reference): it lives for the call, is what the
// function receives, and gives the value written back when the parameter is a
// by-reference one.
template <class P, class Stored = typename std::remove_cv<typename std::remove_reference<P>::type>::type>
class Argument
{
public:
    explicit Argument(const kelInterpreterValue& value) : m_Value(Conversion<Stored>::FromValue(value)) {}
    Stored& Get() { return m_Value; }
    kelInterpreterValue WrittenBack() const { return Conversion<Stored>::ToValue(m_Value); }

private:
    Stored m_Value;
};

// The characters of a value's text up to its first NUL, as a C string. A
// string's stored text is read in place, without a copy, and a share of it kept
// here keeps it alive and unchanged for the call; any other value's string
// reading is copied.
class CText
{
public:
    explicit CText(const kelInterpreterValue& value)
    {
        // The share sees the characters the value sees, where they are, so the
        // text is found once; the void held value is replaced by the share in place.
        m_pText = value.GetStoredText(m_nLength);
        if (m_pText) {
            m_Held.~kelInterpreterValue();
            new (&m_Held) kelInterpreterValue(value.CopyValue());
        } else {
            m_strCopy = value.GetString();
            m_pText = m_strCopy.c_str();
            m_nLength = m_strCopy.find('\0');
            if (m_nLength == std::string::npos)
                m_nLength = m_strCopy.size();
        }
    }
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    const char* Data() const { return m_pText; }
    std::size_t Length() const { return m_nLength; }

    // A share of the value's stored text, or a void value when it stores none.
    static kelInterpreterValue HeldText(const kelInterpreterValue& value)
    {
        std::size_t length = 0;
        return value.GetStoredText(length) ? value.CopyValue() : kelInterpreterValue();
    }

private:
    kelInterpreterValue m_Held;
    std::string m_strCopy;
    const char* m_pText = nullptr;
    std::size_t m_nLength = 0;
};

// A text argument: the function receives a pointer to the characters of the
// value's text, which it may change in place (or point elsewhere); the text
// written back is read from that pointer up to its first NUL.
template <class Char>
class TextArgument
{
public:
    explicit TextArgument(const kelInterpreterValue& value) : m_strText(value.GetString()), m_pText(m_strText.data()) {}
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;
    Char*& Get() { return m_pText; }
    kelInterpreterValue WrittenBack() const
    {
        return kelInterpreterValue(m_pText ? static_cast<const char*>(m_pText) : "");
    }

private:
    std::string m_strText;
    Char* m_pText;
};

template <class P>
class Argument<P, char*> : public TextArgument<char>
{
public:
    using TextArgument<char>::TextArgument;
};

// Characters the function cannot change are read in place.
template <class P>
class Argument<P, const char*>
{
public:
    explicit Argument(const kelInterpreterValue& value) : m_Text(value), m_pText(m_Text.Data()) {}
    const char*& Get() { return m_pText; }
    kelInterpreterValue WrittenBack() const { return kelInterpreterValue(m_pText ? m_pText : ""); }

private:
    CText m_Text;
    const char* m_pText;
};

// A const reference to a string binds to the stored text object when it holds
// exactly the value's text, which a share kept here keeps alive and unchanged
// for the call; otherwise to a copy.
template <>
class Argument<const std::string&, std::string>
{
public:
    explicit Argument(const kelInterpreterValue& value)
        : m_Held(value.GetStoredString() ? value.CopyValue() : kelInterpreterValue()), m_pText(m_Held.GetStoredString())
    {
        if (!m_pText) {
            m_strCopy = value.GetString();
            m_pText = &m_strCopy;
        }
    }
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    const std::string& Get() { return *m_pText; }
    kelInterpreterValue WrittenBack() const { return kelInterpreterValue(*m_pText); }

private:
    kelInterpreterValue m_Held;
    std::string m_strCopy;
    const std::string* m_pText = nullptr;
};

// What a template argument of a wrapper stands for: the C++ parameter type that
// the wrapped function declares, and the argument made for it.
template <class A>
struct Parameter
{
    typedef A Type;
    typedef Argument<A> Made;
};

template <class T>
struct Parameter<_Val<T>>
{
    typedef T Type;
    typedef Argument<T> Made;
};

template <class T>
struct Parameter<_Ref<T>>
{
    typedef T& Type;
    typedef Argument<T&> Made;
};

// Every template argument of a wrapper takes one script value.
template <class A>
struct ValueSlot
{
    typedef kelInterpreterValue& Type;
};

// Writes back the flagged arguments, first to last, so of two arguments that
// reach the same variable the later one is written last.
template <class Arguments, std::size_t... I, class... V>
void WriteBack(const NativeFcnWrapperBase& wrapper, const Arguments& arguments, std::index_sequence<I...>,
               V&... values)
{
    static_cast<void>(wrapper);
    static_cast<void>(arguments);
    (static_cast<void>(wrapper.IsReferenceArgument(I) ? (values = std::get<I>(arguments).WrittenBack(), 0) : 0),
     ...);
}

// The call itself: convert the arguments, call, write back the flagged ones,
// then convert the result. The arguments stay alive until the result is made,
// so a function may return a pointer into one of them.
template <class R, class... A>
struct Caller
{
    typedef R (*Function)(typename Parameter<A>::Type...);

    template <std::size_t... I, class... V>
    static kelInterpreterValue Call(const NativeFcnWrapperBase& wrapper, Function function,
                                    std::index_sequence<I...> indices, V&... values)
    {
        std::tuple<typename Parameter<A>::Made...> arguments(values...);
        return Finish(wrapper, function(std::get<I>(arguments).Get()...), arguments, indices, values...);
    }

    template <class Result, class Arguments, class Indices, class... V>
    static kelInterpreterValue Finish(const NativeFcnWrapperBase& wrapper, const Result& returned,
                                      const Arguments& arguments, Indices indices, V&... values)
    {
        WriteBack(wrapper, arguments, indices, values...);
        return Conversion<typename std::decay<R>::type>::ToValue(returned);
    }
};

template <class... A>
struct Caller<void, A...>
{
    typedef void (*Function)(typename Parameter<A>::Type...);

    template <std::size_t... I, class... V>
    static kelInterpreterValue Call(const NativeFcnWrapperBase& wrapper, Function function,
                                    std::index_sequence<I...> indices, V&... values)
    {
        std::tuple<typename Parameter<A>::Made...> arguments(values...);
        function(std::get<I>(arguments).Get()...);
        WriteBack(wrapper, arguments, indices, values...);
        return kelInterpreterValue();
    }
};

} // namespace kelNative

/// The one implementation behind every wrapper family: a function returning R
/// (void included) with the parameters A..., where each A is a plain C++ type or
/// `_Ref<T>`/`_Val<T>`. It overrides the operator for sizeof...(A) arguments.
template <class R, class... A>
class kelNativeFcnWrapperImpl : public NativeFcnWrapperBase
{
public:
    typedef typename kelNative::Caller<R, A...>::Function FunctionPointer;

    /// Wraps `function`, declared to scripts by `prototype`.
    kelNativeFcnWrapperImpl(FunctionPointer function, const std::string& prototype)
        : NativeFcnWrapperBase(prototype), m_pFunction(function)
    {
    }

    using NativeFcnWrapperBase::operator();

    /// Converts the values, calls the function, writes back the by-reference
    /// arguments and returns the converted result. Without a function it is
    /// not implemented either.
    kelInterpreterValue operator()(typename kelNative::ValueSlot<A>::Type... values) override
    {
        if (!m_pFunction)
            return NativeFcnWrapperBase::operator()(values...);
        return kelNative::Caller<R, A...>::Call(*this, m_pFunction, std::index_sequence_for<A...>(), values...);
    }

private:
    FunctionPointer m_pFunction;
};

/// A void function without parameters; the one wrapper that is no template, so
/// extension modules can use it without instantiating anything.
class TARVO_API NativeVoidFcnWrapper0 : public NativeFcnWrapperBase
{
public:
    typedef void (*FunctionPointer)();

    /// Wraps `function`, declared to scripts by `prototype`.
    NativeVoidFcnWrapper0(FunctionPointer function, const std::string& prototype);
    ~NativeVoidFcnWrapper0() override;

    using NativeFcnWrapperBase::operator();

    /// Calls the function; a void value. Without a function it is not implemented.
    kelInterpreterValue operator()() override;

private:
    FunctionPointer m_pFunction;
};

// The wrapper families by argument count. Each is constructed from the function
// pointer and the prototype text.

/// R f().
template <class R>
class NativeFcnWrapper0 : public kelNativeFcnWrapperImpl<R>
{
public:
    using kelNativeFcnWrapperImpl<R>::kelNativeFcnWrapperImpl;
};

/// R f(A1).
template <class R, class A1>
class NativeFcnWrapper1 : public kelNativeFcnWrapperImpl<R, A1>
{
public:
    using kelNativeFcnWrapperImpl<R, A1>::kelNativeFcnWrapperImpl;
};

/// R f(A1, A2).
template <class R, class A1, class A2>
class NativeFcnWrapper2 : public kelNativeFcnWrapperImpl<R, A1, A2>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2>::kelNativeFcnWrapperImpl;
};

/// R f(A1, A2, A3).
template <class R, class A1, class A2, class A3>
class NativeFcnWrapper3 : public kelNativeFcnWrapperImpl<R, A1, A2, A3>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A4).
template <class R, class A1, class A2, class A3, class A4>
class NativeFcnWrapper4 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A5).
template <class R, class A1, class A2, class A3, class A4, class A5>
class NativeFcnWrapper5 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A6).
template <class R, class A1, class A2, class A3, class A4, class A5, class A6>
class NativeFcnWrapper6 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A7).
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7>
class NativeFcnWrapper7 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A8).
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
class NativeFcnWrapper8 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A9).
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9>
class NativeFcnWrapper9 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>::kelNativeFcnWrapperImpl;
};

/// void f(A1).
template <class A1>
class NativeVoidFcnWrapper1 : public kelNativeFcnWrapperImpl<void, A1>
{
public:
    using kelNativeFcnWrapperImpl<void, A1>::kelNativeFcnWrapperImpl;
};

/// void f(A1, A2).
template <class A1, class A2>
class NativeVoidFcnWrapper2 : public kelNativeFcnWrapperImpl<void, A1, A2>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2>::kelNativeFcnWrapperImpl;
};

/// void f(A1, A2, A3).
template <class A1, class A2, class A3>
class NativeVoidFcnWrapper3 : public kelNativeFcnWrapperImpl<void, A1, A2, A3>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A4).
template <class A1, class A2, class A3, class A4>
class NativeVoidFcnWrapper4 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A5).
template <class A1, class A2, class A3, class A4, class A5>
class NativeVoidFcnWrapper5 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A6).
template <class A1, class A2, class A3, class A4, class A5, class A6>
class NativeVoidFcnWrapper6 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A7).
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7>
class NativeVoidFcnWrapper7 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A8).
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
class NativeVoidFcnWrapper8 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A9).
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9>
class NativeVoidFcnWrapper9 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8, A9>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8, A9>::kelNativeFcnWrapperImpl;
};

/// R f(A1) with A1 marked `_Ref<T>` (T&) or `_Val<T>` (T); a plain type is by value.
template <class R, class A1>
class RefNativeFcnWrapper1 : public kelNativeFcnWrapperImpl<R, A1>
{
public:
    using kelNativeFcnWrapperImpl<R, A1>::kelNativeFcnWrapperImpl;
};

/// R f(A1, A2), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2>
class RefNativeFcnWrapper2 : public kelNativeFcnWrapperImpl<R, A1, A2>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2>::kelNativeFcnWrapperImpl;
};

/// R f(A1, A2, A3), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3>
class RefNativeFcnWrapper3 : public kelNativeFcnWrapperImpl<R, A1, A2, A3>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A4), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3, class A4>
class RefNativeFcnWrapper4 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A5), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3, class A4, class A5>
class RefNativeFcnWrapper5 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A6), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3, class A4, class A5, class A6>
class RefNativeFcnWrapper6 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A7), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7>
class RefNativeFcnWrapper7 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A8), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
class RefNativeFcnWrapper8 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8>::kelNativeFcnWrapperImpl;
};

/// R f(A1, ..., A9), arguments marked as for `RefNativeFcnWrapper1`.
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9>
class RefNativeFcnWrapper9 : public kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>
{
public:
    using kelNativeFcnWrapperImpl<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>::kelNativeFcnWrapperImpl;
};

/// void f(A1), the argument marked as for `RefNativeFcnWrapper1`.
template <class A1>
class RefNativeVoidFcnWrapper1 : public kelNativeFcnWrapperImpl<void, A1>
{
public:
    using kelNativeFcnWrapperImpl<void, A1>::kelNativeFcnWrapperImpl;
};

/// void f(A1, A2), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2>
class RefNativeVoidFcnWrapper2 : public kelNativeFcnWrapperImpl<void, A1, A2>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2>::kelNativeFcnWrapperImpl;
};

/// void f(A1, A2, A3), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3>
class RefNativeVoidFcnWrapper3 : public kelNativeFcnWrapperImpl<void, A1, A2, A3>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A4), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3, class A4>
class RefNativeVoidFcnWrapper4 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A5), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3, class A4, class A5>
class RefNativeVoidFcnWrapper5 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A6), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3, class A4, class A5, class A6>
class RefNativeVoidFcnWrapper6 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A7), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7>
class RefNativeVoidFcnWrapper7 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A8), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
class RefNativeVoidFcnWrapper8 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8>::kelNativeFcnWrapperImpl;
};

/// void f(A1, ..., A9), arguments marked as for `RefNativeFcnWrapper1`.
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9>
class RefNativeVoidFcnWrapper9 : public kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8, A9>
{
public:
    using kelNativeFcnWrapperImpl<void, A1, A2, A3, A4, A5, A6, A7, A8, A9>::kelNativeFcnWrapperImpl;
};

#endif
