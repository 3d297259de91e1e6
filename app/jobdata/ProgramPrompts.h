#pragma once
// The program's messages and progress for the job data: the message dialog and the progress
// window.

namespace tw::jobdata {

// Installs them as the job data's prompt seam (once; later calls change nothing).
void InstallProgramPrompts();

}  // namespace tw::jobdata
