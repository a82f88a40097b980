/* RESOURCE.H */
#include "defs.h"
#define IDI_APP 1
