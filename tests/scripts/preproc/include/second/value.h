/* Sets ORIGIN to 2, where first/value.h sets it to 1. */
#define ORIGIN 2
int fromSecond = 1;
