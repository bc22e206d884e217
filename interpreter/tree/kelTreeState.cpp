// Syntax tree: the process-wide state of the tree layer.
#include "tree/kelTreeState.h"

long kelTreeState::s_nNodes = 0;
std::uint64_t kelTreeState::s_nTreeEdits = 0;
int kelTreeState::s_nScriptCallDepth = 0;
std::uintptr_t kelTreeState::s_nStackBase = 0;
std::uintptr_t kelTreeState::s_nStackLowest = 0;
void* kelTreeState::s_pInnermostSlotCall = nullptr;
kelValueAddressSet* kelTreeState::s_pNewValues = nullptr;
kelBlockCache<sizeof(kelInterpreterValue)>* kelTreeState::s_pFreedValues = nullptr;
