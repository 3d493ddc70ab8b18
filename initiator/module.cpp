// The Initiator module: its identity and the classes callers can create.
#include "common/error_item.h"
#include "initiator/argument.h"
#include "initiator/card.h"
#include "initiator/card_bm.h"
#include "initiator/initiator.h"
#include "initiator/prescripcion.h"
#include "initiator/prescripciones.h"
#include "platform/module.h"
#include "platform/pump_bridge.h"

VELMORA_MODULE("Initiator", 2, 2,
               {"CErrorItem", platform::Make<common::CErrorItem>},
               {"CArgument", platform::Make<initiator::CArgument>},
               {"CInitiator", platform::Make<initiator::CInitiator>},
               {"CPrescripciones", platform::Make<initiator::CPrescripciones>},
               {"CPrescripcion", platform::Make<initiator::CPrescripcion>},
               {"CCard", platform::Make<initiator::CCard>},
               {"CCardBM", platform::Make<initiator::CCardBM>})

// Lets the host keep its windows alive while a card read waits.
VELMORA_MESSAGE_PUMP_ENTRY()
