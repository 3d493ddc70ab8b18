#include "platform/native_library.h"

#include <dlfcn.h>

namespace platform {

std::unique_ptr<NativeLibrary> NativeLibrary::Load(const std::string& path) {
  // Its symbols stay its own: nothing it exports takes the place of ours.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle));
}

NativeLibrary::~NativeLibrary() { ::dlclose(handle_); }

void* NativeLibrary::Export(const std::string& name) const {
  ::dlerror();
  return ::dlsym(handle_, name.c_str());
}

}  // namespace platform
