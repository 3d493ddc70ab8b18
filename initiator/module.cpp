// The Initiator module: its identity and the classes callers can create.
#include "common/error_item.h"
#include "platform/module.h"

VELMORA_MODULE("Initiator", 2, 2,
               {"CErrorItem", platform::Make<common::CErrorItem>})
