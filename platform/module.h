// What a module knows of itself: its title, version and folder, and the
// factory table it exports to CreateObject.
#pragma once

#include <cstddef>
#include <string>

#include "platform/automation.h"

#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform {

struct ModuleInfo {
  const char* title;  // never taken from the file name
  int major;
  int minor;
};

// Defined once per module or program (VELMORA_MODULE / VELMORA_PROGRAM).
const ModuleInfo& CurrentModule();

// The folder of the file that holds this code, without a trailing "/".
std::string ModuleFolder();
// Tests that link the common base into a program point it at a folder of their own.
void OverrideModuleFolder(std::string folder);

// "2.1" for version 2.01: major, ".", minor, as the log banner shows it.
std::string VersionText();

struct ClassEntry {
  const char* name;
  ObjectRef (*create)();
};

struct ModuleExports {
  int abiVersion;
  const char* title;
  const ClassEntry* classes;
  std::size_t classCount;
};
inline constexpr int kModuleAbiVersion = 1;
inline constexpr const char* kModuleEntryPoint = "VelmoraModule";

template <class T>
ObjectRef Make() {
  return std::make_shared<T>();
}

}  // namespace platform

// In one source file of a module:
//   VELMORA_MODULE("Interface", 2, 1, {"CErrorItem", platform::Make<CErrorItem>}, ...)
#define VELMORA_MODULE(title_, major_, minor_, ...)                                              \
  namespace platform {                                                                           \
  const ModuleInfo& CurrentModule() {                                                            \
    static const ModuleInfo info{title_, major_, minor_};                                        \
    return info;                                                                                 \
  }                                                                                              \
  }                                                                                              \
  VELMORA_EXPORT const platform::ModuleExports* VelmoraModule() {                                \
    static const platform::ClassEntry classes[] = {__VA_ARGS__};                                 \
    static const platform::ModuleExports exports{platform::kModuleAbiVersion, title_, classes,   \
                                                 sizeof(classes) / sizeof(classes[0])};          \
    return &exports;                                                                             \
  }

// In a program (or test) that links the common base directly.
#define VELMORA_PROGRAM(title_, major_, minor_)           \
  namespace platform {                                    \
  const ModuleInfo& CurrentModule() {                     \
    static const ModuleInfo info{title_, major_, minor_}; \
    return info;                                          \
  }                                                       \
  }
