#pragma once
// The field program's start, shared by both builds: makes the application's services (job
// data, raw file, point screens, map) and runs the framework's entry. The program's exit code.
int RunFieldProgram(int argc, char** argv);
