// Runtime: the reference-counted handle through which shared objects are held.
#ifndef TARVO_KELHANDLE_H
#define TARVO_KELHANDLE_H

// Copies of one handle share one control block, and only the last copy frees it.
// GCC cannot see that across inlined destructors of two copies and reports a use
// after free that cannot happen; the sanitizer build checks the real thing.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

/// A reference-counted handle. All copies of one handle share the object pointer,
/// the share count and the owner flag; the last copy deletes the object when it owns it.
/// A non-owning handle lets a table refer to an object owned elsewhere through the
/// same interface.
///
/// The deleter is chosen where the handle is given its object, where the object's
/// type is complete, so a handle can be copied and destroyed in code that only
/// sees a declaration of T (function declarations held by values, for example).
template <class T>
class kelHandle
{
public:
    /// An empty handle: share count 1, owning, no object.
    kelHandle() : m_pShared(new Shared{nullptr, 1, true, nullptr}) {}

    /// A new handle on `object` (null allowed): share count 1, owning.
    kelHandle(T* object) : kelHandle(object, true) {}

    /// A new handle on `object` with the owner flag given.
    kelHandle(T* object, bool owner)
        : m_pShared(new Shared{object, 1, owner, object ? &DeleteObject : nullptr})
    {
    }

    /// Shares the other's cells.
    kelHandle(const kelHandle& other) : m_pShared(other.m_pShared) { ++m_pShared->nCount; }

    ~kelHandle() { Release(); }

    /// Shares the other's cells; nothing changes when both hold the same object.
    kelHandle& operator=(const kelHandle& other)
    {
        if (m_pShared->pObject == other.m_pShared->pObject)
            return *this;
        Release();
        m_pShared = other.m_pShared;
        ++m_pShared->nCount;
        return *this;
    }

    /// Re-points the handle at `object`, which it then owns.
    kelHandle& operator=(T* object)
    {
        if (m_pShared->pObject == object)
            return *this;
        if (m_pShared->nCount > 1) {
            --m_pShared->nCount;
            m_pShared = new Shared{object, 1, true, object ? &DeleteObject : nullptr};
            return *this;
        }
        DeleteHeldObject();
        m_pShared->pObject = object;
        m_pShared->bOwner = true;
        m_pShared->pfnDelete = object ? &DeleteObject : nullptr;
        return *this;
    }

    /// True when one handle is a copy of the other (same object and same cells).
    bool operator==(const kelHandle& other) const { return m_pShared == other.m_pShared; }
    bool operator!=(const kelHandle& other) const { return !(*this == other); }

    /// The held object, null for an empty handle.
    T* GetPtr() const { return m_pShared->pObject; }
    T* operator->() const { return m_pShared->pObject; }
    T& operator*() const { return *m_pShared->pObject; }

    /// Number of handle copies sharing these cells.
    int GetShareCount() const { return m_pShared->nCount; }
    /// Whether the last copy deletes the object.
    bool IsOwner() const { return m_pShared->bOwner; }

    /// The function with which the last copy of an owning handle frees the object.
    typedef void (*DeleteFn)(T*);
    /// Replaces that function for every copy; it then decides what the object's end is.
    void SetDeleter(DeleteFn deleter)
    {
        if (m_pShared->pObject)
            m_pShared->pfnDelete = deleter;
    }

private:

    // The cells all copies share: object, share count, owner flag and deleter.
    struct Shared
    {
        T* pObject;
        int nCount;
        bool bOwner;
        DeleteFn pfnDelete;
    };

    static void DeleteObject(T* object) { delete object; }

    void DeleteHeldObject()
    {
        if (m_pShared->bOwner && m_pShared->pObject && m_pShared->pfnDelete)
            m_pShared->pfnDelete(m_pShared->pObject);
    }

    void Release()
    {
        if (--m_pShared->nCount > 0)
            return;
        DeleteHeldObject();
        delete m_pShared;
    }

    Shared* m_pShared;
};

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

#endif
