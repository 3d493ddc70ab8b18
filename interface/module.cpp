// The Interface module: its identity and the classes callers can create.
#include "common/error_item.h"
#include "interface/auditor.h"
#include "interface/config.h"
#include "interface/facade.h"
#include "interface/file_admin.h"
#include "interface/listado_dispensaciones.h"
#include "interface/peticion_dispensacion.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"
#include "interface/sender.h"
#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/c128.h"
#include "pdf/barcode/col_c128.h"
#include "pdf/barcode/cpdf417.h"
#include "pdf/writer/cfont.h"
#include "pdf/writer/cfonts.h"
#include "pdf/writer/cobjeto.h"
#include "pdf/writer/coutline.h"
#include "pdf/writer/cpdf.h"
#include "pdf/writer/object_lists.h"
#include "platform/module.h"
#include "platform/pump_bridge.h"

// The table pairs a class name, as text, with a platform::Make instance for one C++ type. The
// compiler does not compare the two, so a name that drifts from its type still builds. Make is
// given the type alone, without constructor arguments, so objects begin in their default state: a
// new CPeticionDispensacion has regime and type at -1 until the caller sets them. For
// CPeticionDispensacion, CRespDispensaciones and CRespError the same text is repeated in their
// Class() tables, so a rename has to touch both places. CRespError's definition arrives through
// resp_dispensaciones.h, so dropping that include affects two entries. Letter case differs between
// names, as in colC128 and BarCode128.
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
               {"CInterface", platform::Make<dispensing::CInterface>},
               {"CExecutor", platform::Make<dispensing::CExecutor>},
               {"C128", platform::Make<barcode::C128>},
               {"colC128", platform::Make<barcode::colC128>},
               {"BarCode128", platform::Make<barcode::BarCode128>},
               {"cPDF417", platform::Make<barcode::cPDF417>},
               {"cPDF", platform::Make<pdf::cPDF>},
               {"cFont", platform::Make<pdf::cFont>},
               {"cFonts", platform::Make<pdf::cFonts>},
               {"cObjeto", platform::Make<pdf::cObjeto>},
               {"cObjetos", platform::Make<pdf::cObjetos>},
               {"cPaginas", platform::Make<pdf::cPaginas>},
               {"cImagenes", platform::Make<pdf::cImagenes>},
               {"cBloques", platform::Make<pdf::cBloques>},
               {"cOutline", platform::Make<pdf::cOutline>},
               {"cOutlines", platform::Make<pdf::cOutlines>})

// Lets the host keep its windows alive while a dispensing waits for its answer.
VELMORA_MESSAGE_PUMP_ENTRY()
