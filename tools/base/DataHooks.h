#pragma once
// What the window-free part of the tools base asks of the running program: whether point
// names may hold letters, and the program's table engine. The user-interface layer installs
// its answers when the application object is made; without them the answers are 0 and null,
// as for a headless program.

class Code4;

struct BaseDataHooks {
  int (*alphaNumericId)() = nullptr;
  Code4* (*codebase)() = nullptr;
};

// Installs the program's answers; an empty record restores the defaults.
void base_setDataHooks(const BaseDataHooks& hooks);
// 1 when point names may hold letters (the program's answer, 0 without one).
int base_alphaNumericId();
// The program's table engine; null without one.
Code4* base_codebase();
