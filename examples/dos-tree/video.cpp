// VIDEO.CPP - text-mode video
#include "video.h"

void VideoInit()
{
    SetPalette(0);
}
