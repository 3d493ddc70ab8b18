#include "platform/registry.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/profile_text.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

constexpr const char* kSection = "ProgID";

const ModuleExports* LoadModule(const std::string& path) {
  using Entry = const ModuleExports* (*)();
  auto entry = reinterpret_cast<Entry>(ModuleSymbol(path, kModuleEntryPoint));
  if (!entry) return nullptr;
  const ModuleExports* exports = entry();
  if (!exports || exports->abiVersion != kModuleAbiVersion) return nullptr;
  return exports;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
  return ec ? path : full.string();
}

constexpr const char* kNoRegistryText =
    "No se puede crear el objeto: no hay carpeta de configuración del usuario para el registro "
    "(HOME, XDG_CONFIG_HOME ni carpeta personal en la base de usuarios)";

// Far above any registry of a few modules.
constexpr std::size_t kLargestRegistry = std::size_t{1} << 20;

// The registry decides which library a process loads: it is read only when
// no one but this user (or root) can have written it. nullopt when there is
// none yet; anything else raises 429 saying why.
std::optional<std::string> TrustedRegistryText(const std::string& source) {
  const std::string file = RegistryFile();
  if (file.empty()) Raise(err::kCannotCreateObject, source, kNoRegistryText);
  try {
    return ReadTrustedFile(file, kLargestRegistry);
  } catch (const Error& e) {
    Raise(err::kCannotCreateObject, source,
          "No se puede crear el objeto: no se usa el registro " + file + " (" + e.Description + ")");
  }
}

std::string ModulePathIn(const std::optional<std::string>& registry, const std::string& progId) {
  return registry ? ProfileStringOf(*registry, kSection, progId, {}, 4096) : std::string();
}

// Its folder, made for its owner alone; one of this user's found open to
// others is closed, since registering is this user's own act.
void EnsureRegistryFolder() {
  const std::string folder = std::filesystem::path(RegistryFile()).parent_path().string();
  MkDirsOwnerOnly(folder);
  (void)MakeOwnerOnly(folder);
}

}  // namespace

void* ModuleSymbol(const std::string& path, const char* symbol) {
  // Modules stay loaded for the life of the process: objects of theirs may
  // outlive any count we could keep.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle ? dlsym(handle, symbol) : nullptr;
}

std::string RegistryFile() {
  if (const char* chosen = std::getenv("VELMORA_REGISTRY"); chosen && *chosen) return chosen;
  const std::string base = ConfigHome();
  // Never a shared folder: a registry another user can write decides which
  // library a process loads.
  if (base.empty()) return {};
  return base + "/velmora/registry.ini";
}

std::vector<std::string> RegisterModule(const std::string& modulePath) {
  std::string path = Canonical(modulePath);
  const ModuleExports* exports = LoadModule(path);
  if (!exports) Raise(err::kErrorInLoadingDll, "RegisterModule", ErrorText(err::kErrorInLoadingDll) + " " + path);
  if (RegistryFile().empty()) Raise(err::kCannotCreateObject, "RegisterModule", kNoRegistryText);
  EnsureRegistryFolder();
  // Never add to a registry that would be refused when read.
  (void)TrustedRegistryText("RegisterModule");
  std::vector<std::string> written;
  for (std::size_t i = 0; i < exports->classCount; ++i) {
    std::string progId = std::string(exports->title) + "." + exports->classes[i].name;
    if (!WriteProfileString(RegistryFile(), kSection, progId, path))
      Raise(err::kPermissionDenied, "RegisterModule", ErrorText(err::kPermissionDenied) + " " + RegistryFile());
    written.push_back(progId);
  }
  return written;
}

std::vector<std::string> UnregisterModule(const std::string& modulePath) {
  std::string path = Canonical(modulePath);
  const ModuleExports* exports = LoadModule(path);
  if (!exports) Raise(err::kErrorInLoadingDll, "UnregisterModule", ErrorText(err::kErrorInLoadingDll) + " " + path);
  const std::optional<std::string> registry = TrustedRegistryText("UnregisterModule");
  std::vector<std::string> removed;
  for (std::size_t i = 0; i < exports->classCount; ++i) {
    std::string progId = std::string(exports->title) + "." + exports->classes[i].name;
    if (ModulePathIn(registry, progId) != path) continue;
    WriteProfileString(RegistryFile(), kSection, progId, std::nullopt);
    removed.push_back(progId);
  }
  return removed;
}

std::string LookUpProgId(const std::string& progId) {
  try {
    return ModulePathIn(TrustedRegistryText(progId), progId);
  } catch (const Error&) {
    return {};
  }
}

ObjectRef CreateObject(std::string_view progId) {
  auto fail = [&]() -> ObjectRef { Raise(err::kCannotCreateObject, std::string(progId)); };
  auto dot = progId.find('.');
  if (dot == std::string_view::npos) return fail();
  const std::string path = ModulePathIn(TrustedRegistryText(std::string(progId)), std::string(progId));
  if (path.empty()) return fail();
  const ModuleExports* exports = LoadModule(path);
  if (!exports) return fail();
  std::string_view className = progId.substr(dot + 1);
  for (std::size_t i = 0; i < exports->classCount; ++i) {
    if (!NamesEqual(exports->classes[i].name, className)) continue;
    ObjectRef object;
    try {
      object = exports->classes[i].create();
    } catch (const std::bad_alloc&) {
      Raise(err::kOutOfMemory, std::string(progId));
    } catch (...) {
      return fail();
    }
    if (!object) return fail();
    return object;
  }
  return fail();
}

ObjectRef GlobalObject(std::string_view progId) {
  thread_local std::vector<std::pair<std::string, ObjectRef>> instances;
  for (const auto& [id, object] : instances)
    if (NamesEqual(id, progId)) return object;
  ObjectRef object = CreateObject(progId);
  instances.emplace_back(std::string(progId), object);
  return object;
}

}  // namespace platform
