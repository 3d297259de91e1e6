/*
 * Keeps its own copy of the installed function pointers and tests each one separately when asked.
 */
#include "tools/base/DataHooks.h"

namespace {
BaseDataHooks g_hooks;
}  // namespace

void base_setDataHooks(const BaseDataHooks& hooks) { g_hooks = hooks; }

int base_alphaNumericId() { return g_hooks.alphaNumericId ? g_hooks.alphaNumericId() : 0; }

Code4* base_codebase() { return g_hooks.codebase ? g_hooks.codebase() : nullptr; }
