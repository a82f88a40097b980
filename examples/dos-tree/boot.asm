; BOOT.ASM - start-up code
        include macros.inc
        INCLUDE ports.inc       ; port numbers
        .model small
        .code
start:  SetMode 3
        end start
