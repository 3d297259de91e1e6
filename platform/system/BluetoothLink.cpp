#include "platform/system/BluetoothLink.h"

#include <mutex>

namespace tw {
namespace {

class NoBluetooth : public BluetoothPortFlow {
 public:
  int SetBluetoothRadio(int) override { return 0; }
  int IsBluetoothRadioOn() override { return 0; }
  int InquireBluetoothDevices(BluetoothDeviceEntry*, int, int* found, int) override {
    if (found) *found = 0;
    return 0;
  }
  int SelectBluetoothDevice(std::wstring&, std::wstring&, std::wstring&, std::wstring&, int) override { return 0; }
  int OpenBluetoothPort(int*, const std::wstring&, const std::wstring&, const std::wstring&) override { return 0; }
  void CloseBluetoothPort() override {}
  int GetBluetoothPortName(int, std::wstring*, int*) override { return 0; }
};

std::mutex g_mutex;
BluetoothPortFlowFactory g_factory;

}  // namespace

void SetBluetoothPortFlowFactory(BluetoothPortFlowFactory factory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_factory = std::move(factory);
}

std::unique_ptr<BluetoothPortFlow> MakeBluetoothPortFlow() {
  BluetoothPortFlowFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    factory = g_factory;
  }
  std::unique_ptr<BluetoothPortFlow> flow = factory ? factory() : nullptr;
  return flow ? std::move(flow) : std::make_unique<NoBluetooth>();
}

}  // namespace tw
