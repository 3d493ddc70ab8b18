/*
 * Builds lists of dispensing requests for the sheet's tests, with fixed values for whatever
 * RequestData does not carry. Every request gets the same TIS and patient.
 */
#include "sheet_batch.h"

namespace sheettest {

std::shared_ptr<dispensing::CListadoDispensaciones> MakeList(const std::vector<RequestData>& requests,
                                                             const std::string& tis, const std::string& patient) {
  auto list = std::make_shared<dispensing::CListadoDispensaciones>();
  for (const RequestData& data : requests) {
    auto r = std::make_shared<dispensing::CPeticionDispensacion>();
    r->SetIDPrescripcion(data.id);
    r->SetImporte("12.50");
    r->SetImporteAportacion("1.25");
    r->SetIdFarmacia("F001");
    r->SetFechaDispensacion("2024/03/07");
    r->SetIdioma("es");
    r->SetIdUsuario("U1");
    r->SetIdFarmaceutico("PH1");
    r->SetClaveUsuario("Cl4ve-Secreta-9z");
    // An empty count goes in as "1" so that the list accepts the request, and is blanked
    // afterwards through the list's own last entry rather than through r.
    r->SetEnvasesDispensados(data.packages.empty() ? "1" : data.packages);
    r->SetIdProvincia("48");
    r->SetCodigoDispensado(data.product);
    r->SetNombreMedicamento(data.productName);
    r->SetFechaPrescripcion(data.prescriptionDate);
    r->SetCodigoColegiadoPrescriptor(data.prescriber);
    // The cast lets through numbers such as -1 or 7, with which tests try unusual regimes.
    r->SetRegimenReceta(static_cast<dispensing::RegimenRecetaEnum>(data.regime));
    r->SetTis(tis);
    r->SetNombrePaciente(patient);
    list->aniadirDispensacion(r);
    // A batch refuses a request without packages; the sheet reads what the list holds.
    if (data.packages.empty()) list->Requests().back()->SetEnvasesDispensados("");
  }
  return list;
}

}  // namespace sheettest
