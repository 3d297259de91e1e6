#pragma once
// Work handed to the user-interface thread from any thread.

#include <functional>

namespace tw {

// Runs the job on the user-interface thread, in order with the messages posted before it; from
// the user-interface thread too it waits its turn (never runs at once). A job posted before the
// toolkit started runs once it has; one still waiting when the program ends is dropped unrun.
void PostToUiThread(std::function<void()> job);

}  // namespace tw
