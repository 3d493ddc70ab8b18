// executor IDPres=<identifier> [MD]
//
// Sends Enviados/<identifier>.xml (a batch with MD) through CExecutor and
// leaves the answer in Recibidos/. CExecutor runs inside the Interface.so that
// lies beside this program, loaded directly rather than through the registry,
// so the exchange folders are always this program's own folder. Output goes
// nowhere: the module's log tells what happened. Exit status 0 when the
// answer was written, 1 when the request failed, 2 for a bad command line,
// 3 when the module cannot be loaded.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "interface/identifier.h"
#include "platform/automation.h"
#include "platform/module.h"

VELMORA_PROGRAM("executor", 2, 1)

namespace {

constexpr std::string_view kIdArgument = "IDPres=";
constexpr std::string_view kBatchArgument = "MD";

struct CommandLine {
  std::string id;
  bool batch = false;
  bool valid = false;
};

CommandLine Parse(int argc, char** argv) {
  CommandLine line;
  bool haveId = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!haveId && arg.starts_with(kIdArgument)) {
      line.id = arg.substr(kIdArgument.size());
      haveId = true;
    } else if (!line.batch && arg == kBatchArgument) {
      line.batch = true;
    } else {
      return line;
    }
  }
  // The same check as the facade's: the identifier names files and must not
  // reach outside the exchange folders.
  line.valid = haveId && dispensing::IsValidIdentifier(line.id);
  return line;
}

platform::ObjectRef CreateExecutor() {
  std::error_code ec;
  const auto self = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return nullptr;
  const std::string module = (self.parent_path() / "Interface.so").string();
  // Stays loaded until the process ends: the object lives in it.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  using Entry = const platform::ModuleExports* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, platform::kModuleEntryPoint));
  const platform::ModuleExports* exports = entry ? entry() : nullptr;
  if (!exports || exports->abiVersion != platform::kModuleAbiVersion) return nullptr;
  for (std::size_t i = 0; i < exports->classCount; ++i)
    if (platform::NamesEqual(exports->classes[i].name, "CExecutor")) return exports->classes[i].create();
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = Parse(argc, argv);
  if (!line.valid) return 2;
  try {
    platform::ObjectRef executor = CreateExecutor();
    if (!executor) return 3;
    executor->Put("IDPrescripcion", platform::Variant(line.id));
    const bool sent =
        executor->Call(line.batch ? "SolicitudDispensaciones" : "SolicitudDispensacion", line.id).ToBool();
    return sent ? 0 : 1;
  } catch (...) {
    return 1;
  }
}
