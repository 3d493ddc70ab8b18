/* A small native module for the tests of the dynamic library caller: a few
   plain functions, and of the Cryptoki functions only C_Initialize, so that
   a card read through it finds its second function missing. */
#include <errno.h>

#define EXPORTED __attribute__((visibility("default")))

EXPORTED unsigned long C_Initialize(void* reserved) {
  (void)reserved;
  return 0;
}

EXPORTED long sum3(long a, long b, long c) { return a + 10 * b + 100 * c; }

EXPORTED unsigned long byte_and_long(unsigned char flag, unsigned long value) { return flag ? value + 1 : value; }

EXPORTED unsigned long low_byte_result(void) { return 0x1234; }

EXPORTED double half(double value) { return value / 2; }

EXPORTED int calls = 0;
EXPORTED void count_call(void) { ++calls; }
EXPORTED int call_count(void) { return calls; }

EXPORTED int fail_with_errno(int value) {
  errno = value;
  return -1;
}

EXPORTED void write_through(unsigned long* out, unsigned long value) { *out = value; }
