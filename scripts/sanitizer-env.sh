# The sanitizer options of every run of the sanitizer build (sourced by
# scripts/test.sh and scripts/stress-tests.sh): a leak or an undefined
# behaviour fails the test that shows it. Options already in the
# environment are kept.
#
# intercept_tls_get_addr=0: with it, the runtime of GCC 12 guesses the bounds
# of each thread's dynamic TLS blocks from the heap chunk around each one,
# which fails under this glibc: GnuTLS's block (libcurl loads GnuTLS), first
# touched by its destructor at exit, is taken to start at 0x105e and run for
# 64 GiB, and the leak checker's tracer then crashes on it ("Tracer caught
# signal 11", "LeakSanitizer has encountered a fatal error") after the test
# has passed. Without the guess the leak checks of the whole suite find what
# they found with it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
