// Runtime: the process-wide state of the runtime layer, in one object.
//
// Every piece of state that lives for the process rather than for one environment
// or one facade is listed in one of three headers, one per layer, each layer's
// state in the object of its own layer (a lower layer never names a higher one's
// types):
//   runtime/kelRuntimeState.h  (this file)  the runtime's state
//   tree/kelTreeState.h                     the syntax tree's state
//   facade/kelFacadeState.h                 the facade's tables
// The three are shared by every facade and every environment of the process.
#ifndef TARVO_KELRUNTIMESTATE_H
#define TARVO_KELRUNTIMESTATE_H

#include <cstddef>
#include <cstdint>

/// Marks the state of the library as its own: code of the library reads it
/// directly, not through the table of exported addresses.
#if defined(__GNUC__) || defined(__clang__)
#define TARVO_LIBRARY_LOCAL __attribute__((visibility("hidden")))
#else
#define TARVO_LIBRARY_LOCAL
#endif

/// The runtime's process-wide state. Each member is a global variable of its own
/// with constant initialisation: it is in place before any code of the library runs,
/// and reading it costs what reading a plain global costs. Internal to the library.
struct TARVO_LIBRARY_LOCAL kelRuntimeState
{
    kelRuntimeState() = delete;

    /// The debug switch (SetDebugModus / IsDebugOn); off when the library is loaded.
    static bool s_bDebugOn;
    /// The last stack-state number handed out; numbered across all environments,
    /// so no two call-stack contents share one.
    static std::uint64_t s_nLastStackState;
    /// The last version number handed out to a function or class table, across all
    /// environments, so a cached lookup never mistakes one table for another.
    static std::uint64_t s_nLastTableVersion;
    /// The last shape number handed out to a call-stack item of its own names.
    static std::uint64_t s_nLastOwnShape;
    /// The most array elements that the items alive at one time may hold together
    /// (kelCallStackItem::SetArrayElementBudget). A number element costs 9 bytes, one
    /// with a value of its own some 160, so arrays take at most about 1.5 GB.
    static std::size_t s_nArrayElementBudget;
    /// The array elements that the items alive now hold.
    static std::size_t s_nReservedArrayElements;
};

// Process-wide state of the runtime that stays with the code it serves:
// - kelCallStackItem::s_nLookupGeneration, s_nSearchedChangeGeneration
//   (kelCallStackItem.cpp): counters of name lookups, read by inline functions of
//   the public header.
// - NameShapes (kelCallStackItem.cpp): the cache of the shapes that follow from
//   variable names; made once, never destroyed.
// - t_pReleasedVariables (kelCallStackItem.cpp): variables of ended objects kept
//   for reuse, one list per thread.
// - NameTable (kelInterpreterType.cpp): the texts of type names; made once, never
//   destroyed, so a name's text outlives static destruction.
// - PointerTargets(), ItemHandles(), ReferenceTargets() (kelInterpreterValue.cpp):
//   the live targets of pointers and references and the storage of item handles;
//   made once, never destroyed.

#endif
