#pragma once
// A radio of the "link"/"state" command family as it sits inside a receiver (the KRV5's internal
// radio), reached through the receiver's pass-through: it keeps a channel map numbered in steps
// of 6250 Hz above 410 MHz, the current channel, protocol, scrambling and power (clamped to its
// limits), and answers each command line as that family's command table says ("@00" accepted,
// "@03" refused). The escape "++++" carries no line end: the test answers it on the simulator
// (SetAnswer), and the script drops the leading '+' signs it finds on the next line.
//
// This script proves that the driver keeps to the command table, not that a real radio answers so.

#include <mutex>
#include <string>
#include <vector>

namespace tw::testing {

class LinkRadioScript {
 public:
  // Channel numbers of the map (frequency = 410 MHz + (n - 1) x 6250 Hz).
  explicit LinkRadioScript(std::vector<int> channels = {4501, 4502, 4503, 4504});
  // The answer to one command line (empty: nothing).
  std::string Answer(const std::string& line);
  std::vector<std::string> Commands() const;
  int Channel() const;
  int Power() const;
  int Protocol() const;
  int Scrambling() const;
  int Saves() const;

  int minPower = 100, maxPower = 1000;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> commands_;
  std::vector<int> map_;
  int channel_ = 0, power_ = 500, protocol_ = 1, scrambling_ = 0, switch_ = 1, saves_ = 0;
};

}  // namespace tw::testing
