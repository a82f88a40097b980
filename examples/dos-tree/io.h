/* IO.H - console output */
#ifndef IO_H
#define IO_H
#include "defs.h"
void PutChar(char c);
void PutString(const char *s);
#endif
