#include "platform/registry.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/module.h"
#include "platform/profile.h"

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

// The home folder the password database gives this account; empty when none.
std::string AccountHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  if (!found->pw_dir || found->pw_dir[0] != '/') return {};
  return found->pw_dir;
}

constexpr const char* kNoRegistryText =
    "No se puede crear el componente ActiveX: no hay carpeta de configuración del usuario para el registro "
    "(HOME, XDG_CONFIG_HOME ni carpeta personal en la base de usuarios)";

void EnsureRegistryFolder() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(RegistryFile()).parent_path(), ec);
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
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') base = std::string(home) + "/.config";
  else if (std::string own = AccountHome(); !own.empty()) base = own + "/.config";
  // Never a shared folder: a registry another user can write decides which
  // library a process loads.
  else return {};
  return base + "/velmora/registry.ini";
}

std::vector<std::string> RegisterModule(const std::string& modulePath) {
  std::string path = Canonical(modulePath);
  const ModuleExports* exports = LoadModule(path);
  if (!exports) Raise(err::kErrorInLoadingDll, "RegisterModule", ErrorText(err::kErrorInLoadingDll) + " " + path);
  if (RegistryFile().empty()) Raise(err::kCannotCreateObject, "RegisterModule", kNoRegistryText);
  EnsureRegistryFolder();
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
  std::vector<std::string> removed;
  for (std::size_t i = 0; i < exports->classCount; ++i) {
    std::string progId = std::string(exports->title) + "." + exports->classes[i].name;
    if (LookUpProgId(progId) != path) continue;
    WriteProfileString(RegistryFile(), kSection, progId, std::nullopt);
    removed.push_back(progId);
  }
  return removed;
}

std::string LookUpProgId(const std::string& progId) {
  const std::string file = RegistryFile();
  if (file.empty()) return {};
  return GetProfileString(file, kSection, progId, {}, 4096);
}

ObjectRef CreateObject(std::string_view progId) {
  auto fail = [&]() -> ObjectRef { Raise(err::kCannotCreateObject, std::string(progId)); };
  auto dot = progId.find('.');
  if (dot == std::string_view::npos) return fail();
  if (RegistryFile().empty()) Raise(err::kCannotCreateObject, std::string(progId), kNoRegistryText);
  std::string path = LookUpProgId(std::string(progId));
  if (path.empty()) return fail();
  const ModuleExports* exports = LoadModule(path);
  if (!exports) return fail();
  std::string_view className = progId.substr(dot + 1);
  for (std::size_t i = 0; i < exports->classCount; ++i) {
    if (!NamesEqual(exports->classes[i].name, className)) continue;
    ObjectRef object;
    try {
      object = exports->classes[i].create();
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
