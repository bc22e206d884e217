// Facade: the process-wide output sink of the print built-ins.
#include "kelInterpreterOutputInterface.h"

kelInterpreterOutputInterface* g_pOutputInterface = nullptr;
