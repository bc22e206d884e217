// Syntax tree: the stored value behind a result, as the nodes that reach into
// storage (member and element access, address-of, `delete`) find it.
#ifndef TARVO_KELSTOREDVALUES_H
#define TARVO_KELSTOREDVALUES_H

#include "kelInterpreterValue.h"

namespace kelStoredValues {

/// The value a result designates: the final target of a chain of references, or the
/// value itself; null for a reference without target.
inline kelInterpreterValue* StoredValue(kelInterpreterValue& value)
{
    kelInterpreterValue* stored = &value;
    // References to references are rare; the bound only guards against a cycle.
    for (int hops = 0; stored && stored->IsReference() && hops < 64; ++hops)
        stored = stored->GetAddress();
    return (stored && !stored->IsReference()) ? stored : nullptr;
}

/// Whether `value` is an object held in place, not a reference to one.
inline bool IsPlainObject(const kelInterpreterValue* value)
{
    return value && value->IsObject() && !value->IsReference();
}

} // namespace kelStoredValues

#endif
