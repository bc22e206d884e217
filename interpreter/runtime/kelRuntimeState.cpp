// Runtime: the process-wide state of the runtime layer.
#include "runtime/kelRuntimeState.h"

bool kelRuntimeState::s_bDebugOn = false;
std::uint64_t kelRuntimeState::s_nLastStackState = 0;
std::uint64_t kelRuntimeState::s_nLastTableVersion = 0;
std::uint64_t kelRuntimeState::s_nLastOwnShape = 0;
std::size_t kelRuntimeState::s_nArrayElementBudget = 10000000;
std::size_t kelRuntimeState::s_nReservedArrayElements = 0;
