/* VIDEO.H - text-mode video */
#ifndef VIDEO_H
#define VIDEO_H
#include "defs.h"
#include "palette.h"
void VideoInit(void);
#endif
