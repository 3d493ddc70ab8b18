/* A Cryptoki module for the tests that records every call the card reader
   makes, in order, and passes it on to a real module (SoftHSM2).

   VELMORA_RECORDED_MODULE  the real module to pass calls on to
   VELMORA_RECORDING_FILE   each call appends "<name> <rv>\n" here
   VELMORA_RECORDING_FAIL   "<name>:<rv>[:<count>]": that function returns
                            <rv> without reaching the real module; with
                            <count>, C_GetSlotList also reports that many
                            slots.

   Only the functions the card reader calls are exported, by name, as the
   reader looks them up. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <p11-kit/pkcs11.h>

#define EXPORTED __attribute__((visibility("default")))

static CK_FUNCTION_LIST_PTR real(void) {
  static CK_FUNCTION_LIST_PTR list;
  if (!list) {
    const char* path = getenv("VELMORA_RECORDED_MODULE");
    void* module = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : NULL;
    CK_C_GetFunctionList get = module ? (CK_C_GetFunctionList)dlsym(module, "C_GetFunctionList") : NULL;
    if (!get || get(&list) != CKR_OK) abort();
  }
  return list;
}

static void record(const char* name, CK_RV rv) {
  const char* path = getenv("VELMORA_RECORDING_FILE");
  FILE* file = path ? fopen(path, "a") : NULL;
  if (!file) return;
  fprintf(file, "%s %lu\n", name, (unsigned long)rv);
  fclose(file);
}

/* 1 when `name` is to fail: *rv and, when given, *count are set. */
static int planted(const char* name, CK_RV* rv, long* count) {
  const char* spec = getenv("VELMORA_RECORDING_FAIL");
  size_t length = strlen(name);
  if (!spec || strncmp(spec, name, length) != 0 || spec[length] != ':') return 0;
  char* end = NULL;
  *rv = strtoul(spec + length + 1, &end, 0);
  *count = *end == ':' ? strtol(end + 1, NULL, 0) : -1;
  return 1;
}

#define PASS_ON(name, call)                        \
  do {                                             \
    CK_RV planted_rv = 0;                          \
    long planted_slots = -1;                       \
    if (!planted(#name, &planted_rv, &planted_slots)) \
      planted_rv = real()->call;                   \
    record(#name, planted_rv);                     \
    return planted_rv;                             \
  } while (0)

EXPORTED CK_RV C_Initialize(void* args) { PASS_ON(C_Initialize, C_Initialize(args)); }
EXPORTED CK_RV C_Finalize(void* reserved) { PASS_ON(C_Finalize, C_Finalize(reserved)); }

EXPORTED CK_RV C_GetSlotList(CK_BBOOL present, CK_SLOT_ID* slots, CK_ULONG* count) {
  CK_RV rv = 0;
  long reported = -1;
  if (planted("C_GetSlotList", &rv, &reported)) {
    if (reported >= 0) *count = (CK_ULONG)reported;
  } else {
    rv = real()->C_GetSlotList(present, slots, count);
  }
  record("C_GetSlotList", rv);
  return rv;
}

EXPORTED CK_RV C_GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
  PASS_ON(C_GetTokenInfo, C_GetTokenInfo(slot, info));
}
EXPORTED CK_RV C_OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, void* app, CK_NOTIFY notify, CK_SESSION_HANDLE* session) {
  PASS_ON(C_OpenSession, C_OpenSession(slot, flags, app, notify, session));
}
EXPORTED CK_RV C_CloseSession(CK_SESSION_HANDLE session) { PASS_ON(C_CloseSession, C_CloseSession(session)); }
EXPORTED CK_RV C_Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG length) {
  PASS_ON(C_Login, C_Login(session, user, pin, length));
}
EXPORTED CK_RV C_Logout(CK_SESSION_HANDLE session) { PASS_ON(C_Logout, C_Logout(session)); }
EXPORTED CK_RV C_FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE* templ, CK_ULONG count) {
  PASS_ON(C_FindObjectsInit, C_FindObjectsInit(session, templ, count));
}
EXPORTED CK_RV C_FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* found, CK_ULONG most, CK_ULONG* count) {
  PASS_ON(C_FindObjects, C_FindObjects(session, found, most, count));
}
EXPORTED CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE session) {
  PASS_ON(C_FindObjectsFinal, C_FindObjectsFinal(session));
}
EXPORTED CK_RV C_GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* templ,
                                   CK_ULONG count) {
  PASS_ON(C_GetAttributeValue, C_GetAttributeValue(session, object, templ, count));
}
