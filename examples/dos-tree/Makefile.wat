# The example tree for Open Watcom's wmake: "wmake -f Makefile.wat depend"
# writes depend.mak, which the makefile includes, and remakes it only when
# the makefile, a source or a header it was made from has changed; run it
# before "wmake -f Makefile.wat" whenever an include line has changed, since
# wmake does not remake a file it includes by itself. A header that is
# deleted or renamed has an empty rule, so that wmake passes it (depend.mak
# then holds .NOCHECK, which turns off wmake's check that a target exists
# once its commands have run, for the whole makefile), and one that never
# exists (io.c includes port.h for OS/2 only) is left out.
!ifndef INCSIFT
INCSIFT = ../../build/incsift
!endif

SOURCES = main.c io.c video.cpp boot.asm app.rc
TARGETS = main.obj io.obj video.obj boot.obj app.res

.EXTENSIONS:
.EXTENSIONS: .obj .res .c .cpp .asm .rc

all: $(TARGETS) .SYMBOLIC

.c.obj:
	@echo compile $[.
	@%create $@
.cpp.obj:
	@echo compile $[.
	@%create $@
.asm.obj:
	@echo compile $[.
	@%create $@
.rc.res:
	@echo compile $[.
	@%create $@

INCSIFT_FLAGS = --make=wmake --depend-rule --phony-headers --omit-missing

depend: depend.mak .SYMBOLIC
depend.mak: Makefile.wat
	$(INCSIFT) $(INCSIFT_FLAGS) --output=$@ $(SOURCES)
	wtouch $@

!if exist(depend.mak)
!include depend.mak
!endif

clean: .SYMBOLIC
	rm -f $(TARGETS) depend.mak .incsift-*
