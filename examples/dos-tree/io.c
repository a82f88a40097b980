/* IO.C - console output */
#include "io.h"
#ifdef __OS2__
#include "port.h"
#endif

void PutString(const char *s)
{
    while (*s)
        PutChar(*s++);
}
