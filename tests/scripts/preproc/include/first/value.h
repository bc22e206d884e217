/* Sets ORIGIN to 1 and defines fromFirst, without an include guard. */
#define ORIGIN 1
int fromFirst = 40;
