// The Interface module: its identity and the classes callers can create.
#include "common/error_item.h"
#include "interface/auditor.h"
#include "interface/config.h"
#include "interface/file_admin.h"
#include "interface/listado_dispensaciones.h"
#include "interface/peticion_dispensacion.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"
#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/c128.h"
#include "pdf/barcode/col_c128.h"
#include "pdf/barcode/cpdf417.h"
#include "platform/module.h"

VELMORA_MODULE("Interface", 2, 1,
               {"CErrorItem", platform::Make<common::CErrorItem>},
               {"CConfig", platform::Make<dispensing::CConfig>},
               {"CFileAdmin", platform::Make<dispensing::CFileAdmin>},
               {"CAuditor", platform::Make<dispensing::CAuditor>},
               {"CPeticionDispensacion", platform::Make<dispensing::CPeticionDispensacion>},
               {"CListadoDispensaciones", platform::Make<dispensing::CListadoDispensaciones>},
               {"CRespuestaPeticion", platform::Make<dispensing::CRespuestaPeticion>},
               {"CRespDispensaciones", platform::Make<dispensing::CRespDispensaciones>},
               {"CRespError", platform::Make<dispensing::CRespError>},
               {"C128", platform::Make<barcode::C128>},
               {"colC128", platform::Make<barcode::colC128>},
               {"BarCode128", platform::Make<barcode::BarCode128>},
               {"cPDF417", platform::Make<barcode::cPDF417>})
