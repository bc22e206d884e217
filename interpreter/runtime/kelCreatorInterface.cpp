// Runtime: the creator interface's out-of-line destructor anchors its type information in the library.
#include "runtime/kelCreatorInterface.h"

kelCreatorInterface::~kelCreatorInterface() = default;
