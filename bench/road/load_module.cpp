// Loads a module with dlopen and ends: the start of a program that would carry
// the dispensing classes by loading Interface.so, for the executor benchmark.
#include <dlfcn.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) != nullptr ? 0 : 1;
}
