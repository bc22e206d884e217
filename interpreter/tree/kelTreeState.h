// Syntax tree: the process-wide state of the tree layer, in one object. The
// runtime's state is in runtime/kelRuntimeState.h, the facade's in
// facade/kelFacadeState.h; every facade of the process shares all three.
#ifndef TARVO_KELTREESTATE_H
#define TARVO_KELTREESTATE_H

#include <cstdint>

#include "kelInterpreterValue.h"
#include "runtime/kelBlockCache.h"
#include "runtime/kelRuntimeState.h"
#include "runtime/kelValueAddressSet.h"

/// The tree's process-wide state. Each member is a global variable of its own with
/// constant initialisation: it is in place before any code of the library runs, and
/// reading it costs what reading a plain global costs. Internal to the library.
struct TARVO_LIBRARY_LOCAL kelTreeState
{
    kelTreeState() = delete;

    /// The node objects alive (kelInterpreterNode::GetCountRef).
    static long s_nNodes;
    /// Grows with every change to a tree once built (kelInterpreterNode::GetTreeEdits).
    static std::uint64_t s_nTreeEdits;
    /// The script calls running right now, nested in one another (kelCallDepthGuard).
    static int s_nScriptCallDepth;
    /// The native stack position of the outermost running script call.
    static std::uintptr_t s_nStackBase;
    /// The lowest native stack position within the call budget around s_nStackBase.
    static std::uintptr_t s_nStackLowest;
    /// The innermost call running as slot code, a kelSlotCode::Activation (whose
    /// type only the slot code knows); null when none runs.
    static void* s_pInnermostSlotCall;
    /// The values made by `new` and not yet deleted; made on first use and never
    /// destroyed, so values a script did not delete stay reachable until the end.
    static kelValueAddressSet* s_pNewValues;
    /// The storage of values that `delete` ended, for the next `new`; made on first
    /// use and never destroyed.
    static kelBlockCache<sizeof(kelInterpreterValue)>* s_pFreedValues;
};

// Process-wide state of the tree that stays with the code it serves:
// - g_nScopeDepth, g_Pending, g_ReturnValue (kelJumpStatus.cpp): the jump under
//   way and the value a return carries.
// - kelDiscardedCallResult::s_pDiscarded (kelFunctionCallNode.cpp): the result
//   that the running call's caller throws away.
// - the argument lists of running calls and the spare argument nodes
//   (g_pArgumentLists, SpareArguments, NoArguments), the lasting frame names, the
//   node kinds by class (KindOf), the base-class constructions and the key and
//   number text buffers (kelFunctionCallNode.cpp): caches; made once, never destroyed.
// - g_nChainRecursion (kelOperatorNodes.cpp): the depth of nested operator chain walks.
// - FindObjectClass's last answer (kelClassNodes.cpp): a cache of the
//   class of the last object ended.
// - g_NodeCountAtLoad, g_NodeCountReporter (kelInterpreterNode.cpp): the reports
//   of the node count when the library unloads in debug mode.

#endif
