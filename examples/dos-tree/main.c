/* MAIN.C - the program's entry */
#include "defs.h"
#include "io.h"
#include "video.h"
#include <stdio.h>

int main(void)
{
    VideoInit();
    PutString("Hello from DOS\n");
    return 0;
}
