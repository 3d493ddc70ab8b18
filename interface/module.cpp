// The Interface module: its identity and the classes callers can create.
#include "common/error_item.h"
#include "platform/module.h"

VELMORA_MODULE("Interface", 2, 1,
               {"CErrorItem", platform::Make<common::CErrorItem>})
