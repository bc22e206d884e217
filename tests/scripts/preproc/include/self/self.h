// This file includes itself.
#include "self.h"
int never = 1;
