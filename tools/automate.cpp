// automate PROGID STEP...: creates an object by ProgID and calls its members
// by name, one step per argument, printing what each returns:
//   Name=value       property put (the value passed as text)
//   Name             property get, or a call without arguments
//   Name(a,b,...)    a call with text arguments ("" for an omitted one)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/module.h"

VELMORA_PROGRAM("automate", 1, 0)

namespace {

std::vector<platform::Variant> SplitArguments(const std::string& list) {
  std::vector<platform::Variant> args;
  std::string current;
  for (char c : list + ",") {
    if (c != ',') {
      current += c;
      continue;
    }
    args.push_back(current.empty() ? platform::Variant::Missing() : platform::Variant(current));
    current.clear();
  }
  if (args.size() == 1 && args[0].IsMissing()) args.clear();
  return args;
}

void Print(const std::string& step, const platform::Variant& result) {
  if (result.IsObject()) std::printf("%s -> [%s]\n", step.c_str(), result.ToObject()->Class().Name().c_str());
  else if (!result.IsEmpty()) std::printf("%s -> %s\n", step.c_str(), result.ToString().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: automate PROGID [Name=value | Name | Name(a,b)]...\n");
    return 2;
  }
  try {
    platform::ObjectRef object = platform::CreateObject(argv[1]);
    for (int i = 2; i < argc; ++i) {
      std::string step = argv[i];
      auto eq = step.find('=');
      auto paren = step.find('(');
      if (eq != std::string::npos && (paren == std::string::npos || eq < paren)) {
        object->Put(step.substr(0, eq), platform::Variant(step.substr(eq + 1)));
      } else if (paren != std::string::npos && step.back() == ')') {
        auto args = SplitArguments(step.substr(paren + 1, step.size() - paren - 2));
        Print(step, object->Invoke(step.substr(0, paren), platform::CallKind::Method, args));
      } else {
        Print(step, object->Invoke(step, platform::CallKind::Get, {}));
      }
    }
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "automate: (%d) %s\n", e.Number, e.Description.c_str());
    return 1;
  }
  return 0;
}
