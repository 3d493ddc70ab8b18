// GnuTLS comes into the executor only as a dependency of a dependency (libcurl
// links librtmp, which links GnuTLS), and the executor never uses it: it
// speaks HTTP and HTTPS, and libcurl does TLS with OpenSSL. Yet GnuTLS sets
// itself up in a library constructor, building its ASN.1 trees before main,
// a good share of the program's start on every dispensing. This hook, which
// GnuTLS documents (GNUTLS_SKIP_GLOBAL_INIT), turns that implicit set-up off;
// a caller that does use GnuTLS still calls gnutls_global_init itself, as a
// libcurl built on GnuTLS does in curl_global_init.
extern "C" __attribute__((visibility("default"))) int _gnutls_global_init_skip() { return 1; }
