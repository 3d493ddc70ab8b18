// The card tests link the Initiator classes into the test program itself.
#include "platform/module.h"

VELMORA_PROGRAM("Initiator", 2, 2)
