/* PALETTE.H - colours; needs VIDEO.H for its types */
#ifndef PALETTE_H
#define PALETTE_H
#include "video.h"
void SetPalette(BYTE index);
#endif
