// fontconfig 2.14 loses a few bytes while it parses its configuration files;
// the leak checker of sanitizer builds is told so, and nothing else.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
