// Extension modules: the table through which the generated stubs of a module
// hand its C++ objects to scripts as small int handles instead of addresses.
#ifndef TARVO_KELCPPOBJECTTABLE_H
#define TARVO_KELCPPOBJECTTABLE_H

#include "dllexport.h"

/// The process-wide table of C++ objects that scripts hold by handle. A handle is
/// a positive int; it reaches its object only while the object is entered, and
/// only when it is asked for with the type tag the object was entered with.
/// Handle numbers are not reused while fresh ones are left, so a released handle
/// names no object, neither the old one nor a later one. The table does not own
/// the objects: whoever releases a handle deletes its object.
class TARVO_API kelCppObjectHandles
{
public:
    /// Enters `object` under the type tag `type` and returns its new handle; 0
    /// (no handle) for a null object.
    static int Add(void* object, const void* type);
    /// The object of `handle`; null when the handle is unknown, released, or was
    /// entered with another type tag.
    static void* Get(int handle, const void* type);
    /// Removes `handle` when it names an object of the type tag `type` and
    /// returns that object; null (and nothing removed) otherwise.
    static void* Release(int handle, const void* type);
    /// The number of objects entered and not yet released.
    static int GetCount();

private:
    kelCppObjectHandles() = delete;
};

// The per-type face of the table stays inside each module (or program) that
// compiles it, so its type tag belongs to that module alone and unloading the
// module leaves nothing of it behind in other modules.
#if defined(_WIN32)
#  define TARVO_MODULE_LOCAL
#else
#  define TARVO_MODULE_LOCAL __attribute__((visibility("hidden")))
#endif

/// The handles of the C++ objects of class T, as generated stubs use them: the
/// constructor stub enters the new object, every other stub looks it up, and the
/// destructor stub releases the handle before it deletes the object.
template <class T>
class TARVO_MODULE_LOCAL kelCppObjectTable
{
public:
    /// Enters a newly created object and returns its handle. Should the table
    /// fail to take it, the object is deleted and the failure passed on.
    static int Add(T* object)
    {
        try {
            return kelCppObjectHandles::Add(object, Type());
        } catch (...) {
            delete object;
            throw;
        }
    }
    /// The object of `handle`; null for a handle that names no live T.
    static T* Get(int handle) { return static_cast<T*>(kelCppObjectHandles::Get(handle, Type())); }
    /// Forgets `handle`; the object of a valid handle is then the caller's to delete.
    static T* Release(int handle) { return static_cast<T*>(kelCppObjectHandles::Release(handle, Type())); }

private:
    // One distinct address per class and module serves as the type tag.
    static const void* Type()
    {
        static char tag;
        return &tag;
    }
};

#endif
