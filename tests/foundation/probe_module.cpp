// A tiny module built twice (ProbeA.so, ProbeB.so) that links the common base
// like the real modules do, to show that two modules in one process keep
// their own error lists and logs.
#include "common/error_list.h"
#include "common/handler.h"
#include "common/log.h"
#include "platform/module.h"

namespace {

class Probe : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<Probe>("Probe")
                                 .Method("UseLog", &Probe::UseLog)
                                 .Method("Fail", &Probe::Fail)
                                 .Get("ErrorCount", &Probe::ErrorCount);
    return info;
  }
  void UseLog(std::string folder) {
    common::objLog().SetFileName(folder + "/" + platform::CurrentModule().title + ".log");
    common::objLog().SetOptions(common::lfgToFile);
  }
  void Fail(std::int32_t number) {
    common::StandardHandler("Probe.Fail", [&] { platform::Raise(number, "Probe.Fail"); });
  }
  std::int32_t ErrorCount() { return common::objError().Errores()->Count(); }
};

}  // namespace

VELMORA_MODULE(PROBE_TITLE, 1, 0, {"Probe", platform::Make<Probe>})
