/* DEFS.H - common definitions */
#ifndef DEFS_H
#define DEFS_H
typedef unsigned char BYTE;
typedef unsigned short WORD;
#endif
