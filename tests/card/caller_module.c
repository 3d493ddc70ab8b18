/* A native module for the library caller's tests of callbacks and result
   kinds: functions that call back through a pointer they are given, functions
   whose weights tell each argument's place apart, and one result of each
   width. */
#define EXPORTED __attribute__((visibility("default")))

typedef long (*three_longs)(long, long, long);
typedef long (*eight_longs)(long, long, long, long, long, long, long, long);
typedef int (*three_ints)(int, int, int);

/* The answer plus one, so that a forwarded result shows it went through C. */
EXPORTED long call_back_three(three_longs callback, long a, long b, long c) { return callback(a, b, c) + 1; }

/* Eight arguments: on x86-64 the last two travel on the stack. */
EXPORTED long call_back_eight(eight_longs callback, long first) {
  return callback(first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6, first + 7);
}

EXPORTED int call_back_ints(three_ints callback, int a, int b, int c) { return callback(a, b, c); }

/* Two callbacks in one call, in order: the sum of their answers. */
EXPORTED long call_back_both(three_longs first, three_longs second, long a) { return first(a, a, a) + second(a, a, a); }

EXPORTED long weigh_three(long a, long b, long c) { return a + 10 * b + 100 * c; }

EXPORTED long weigh_eight(long a, long b, long c, long d, long e, long f, long g, long h) {
  return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f + 1000000 * g + 10000000 * h;
}

/* Results wider than the kind asked for: the caller keeps only its part. */
EXPORTED long word_result(void) { return 0x18765; }
/* A low byte past 0x7F: a Byte has no sign to lose. */
EXPORTED long high_byte_result(void) { return 0x1F0C8; }
EXPORTED long long_result(void) { return 0x180000001L; }
EXPORTED long long currency_result(void) { return 12345678901234LL; }
EXPORTED long long negative_currency_result(void) { return -12345678901234LL; }
EXPORTED float single_result(void) { return 1.0f / 3.0f; }
EXPORTED double double_result(void) { return 1.0 / 3.0; }
