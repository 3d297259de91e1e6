#pragma once
// The receivers' tests take tw::testing::WaitFor from the shared waits.
#include "testing/WaitFor.h"
