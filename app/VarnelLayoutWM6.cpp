// The field program for the hand-held build: the application object and the framework's entry.

#include "app/ProgramMain.h"

int main(int argc, char** argv) { return RunFieldProgram(argc, argv); }
