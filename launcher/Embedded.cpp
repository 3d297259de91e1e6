// The launcher's compiled resource library, carried in the program's read-only data.
#ifndef TW_LAUNCHER_LIBRARY
#error "the build names the compiled library (TW_LAUNCHER_LIBRARY)"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    ".global twLauncherLibrary\n"
    ".hidden twLauncherLibrary\n"
    "twLauncherLibrary:\n"
    ".incbin \"" TW_LAUNCHER_LIBRARY
    "\"\n"
    ".global twLauncherLibraryEnd\n"
    ".hidden twLauncherLibraryEnd\n"
    "twLauncherLibraryEnd:\n"
    ".byte 0\n"
    ".previous\n");
