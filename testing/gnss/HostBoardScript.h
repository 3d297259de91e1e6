#pragma once
// A host unit whose board sits on the port itself (the nV3 and V30 kinds), for the
// pseudo-terminal simulator (NmeaSimulator::SetChunkResponder): board packets (STX..ETX) go to a
// BoardScript, '$' modem packets to a HostUnitScript (which echoes them), and the V30 unit's own
// "$$" frames are answered here: a status query with the status report, a status set with its
// acknowledgement (the unit then reports the new settings), the caster and GPRS frames with
// theirs. Proves conformance to the frame tables, not to a real unit. Safe from any thread.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "testing/gnss/BoardScript.h"
#include "testing/gnss/HostUnitScript.h"

namespace tw::testing {

class HostBoardScript {
 public:
  struct Frame {
    std::string code;   // two letters
    std::string bytes;  // the whole frame as written
  };
  HostBoardScript(BoardScript& board, HostUnitScript& unit) : board_(board), unitResponder_(unit.Responder()) {}
  std::function<std::string(const std::string&)> ChunkResponder();
  std::vector<Frame> Frames() const;
  void ClearFrames();
  // The unit's status report fields.
  void SetStatus(int mode, int link, int channel, int power, int setting, int moduleType);
  void SilentFrames(bool silent);
  // The status report frame as the unit sends it.
  std::string StatusReport() const;

 private:
  std::string AnswerFrame(const std::string& frame);
  BoardScript& board_;
  std::function<std::string(const std::string&)> unitResponder_;
  mutable std::mutex lock_;
  std::string pending_;
  std::vector<Frame> frames_;
  int mode_ = 1, link_ = 0, channel_ = 3, power_ = 2, setting_ = 1, module_ = 2;
  bool silent_ = false;
};

// A "$$" frame: code, payload from byte 4, XOR of bytes 2 on, CR LF.
std::string V30Frame(const std::string& code, const std::string& payload);

}  // namespace tw::testing
