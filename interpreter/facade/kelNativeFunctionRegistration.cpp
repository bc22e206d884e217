// Native functions: the registration of a wrapped C++ function in an environment's
// function table. The environment declares it; it is defined here, beside the
// declaration node it builds, because reading the wrapper's prototype takes the parser.
#include "facade/kelNativeFunctionDeclarationNode.h"

#include <memory>

#include "kelInterpreterEnvironment.h"
#include "kelnativehlp.h"

bool kelInterpreterEnvironment::AddNativeFunction(NativeFcnWrapperBase* function)
{
    if (!function)
        return false;
    // Each step hands the wrapper on only once the next owner exists, so the
    // wrapper is deleted on every way out that does not end in the table.
    std::unique_ptr<NativeFcnWrapperBase> wrapper(function);
    kelNativeFcnWrapperBaseAdapter* const bound = new kelNativeFcnWrapperBaseAdapter(wrapper.get());
    wrapper.release();
    std::unique_ptr<kelNativeFcnWrapperBaseAdapter> adapter(bound);

    // A prototype that declares no function could never be called; refusing it
    // tells the registrant instead of keeping an entry without a name.
    if (adapter->GetFunctionName().empty())
        return false;

    std::unique_ptr<kelNativeFunctionDeclarationNode> node(new kelNativeFunctionDeclarationNode(adapter.get()));
    adapter.release();
    kelHandle<kelFunctionDeclarationNode> entry(node.get());
    node.release();
    return AddFunction(entry);
}
