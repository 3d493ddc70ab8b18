// Batches for the dispensing sheet, built from the dispensing classes (shared
// with the sheet's benchmark).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interface/listado_dispensaciones.h"
#include "interface/peticion_dispensacion.h"

namespace sheettest {

// One request as the sheet reads it.
struct RequestData {
  std::string id;
  std::string product = "650671";
  std::string productName = "Ibuprofeno 600 mg";
  std::string packages = "2";
  std::string prescriptionDate = "20240305";
  std::string prescriber = "4812345678";
  std::int32_t regime = 0;
};

// A batch list holding copies of the requests, each with every field a batch
// needs; the first carries the patient.
std::shared_ptr<dispensing::CListadoDispensaciones> MakeList(const std::vector<RequestData>& requests,
                                                             const std::string& tis = "ABCD123456",
                                                             const std::string& patient = "José Ñúñez Peña");

}  // namespace sheettest
