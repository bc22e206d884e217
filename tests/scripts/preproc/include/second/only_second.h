/*
 * Defines onlySecond once, however often the header is included.
 */
#ifndef ONLY_SECOND
#define ONLY_SECOND 1
int onlySecond = 1;
#endif
