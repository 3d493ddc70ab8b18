// A native library loaded by its path for as long as the object lives, and
// the addresses of its exports by name: for callers of functions that the
// program does not link. (Modules of this system are loaded for good by the
// registry instead: their objects may outlive any count.)
#pragma once

#include <memory>
#include <string>

namespace platform {

class NativeLibrary {
 public:
  // The library at `path`, its own dependencies resolved at once; nullptr
  // when it cannot be loaded. A path without "/" is looked up as the dynamic
  // linker looks up libraries.
  static std::unique_ptr<NativeLibrary> Load(const std::string& path);
  // Unloads it (the library stays while other holders have it loaded).
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  // The address of the export `name`, nullptr when the library has none.
  void* Export(const std::string& name) const;

 private:
  explicit NativeLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform
