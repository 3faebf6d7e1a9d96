#pragma once
// The memory the test process has held at its peak (Linux).

namespace spitzenspeicher {

// The peak since the process started or since the last reset, in MB.
double mb();
// Starts the peak anew at what the process holds now; false where the
// system does not allow it.
bool zuruecksetzen();
// The largest peak of the child processes that have ended and been waited
// for (a program the test ran), in MB.
double kinderMb();

}  // namespace spitzenspeicher
