// The longest identifier a request may carry, through the facade: counted in
// characters, not in the bytes that spell them, as long as every file name
// made from it fits; a batch's identifier is "MD__" and its first request's,
// so that prefix counts too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "road_fixture.h"

using namespace roadtest;

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct LimitRow {
  std::string name;
  std::string id;
  bool batch;
  bool accepted;
};

void PrintTo(const LimitRow& row, std::ostream* out) { *out << row.name; }

class IdentifierLimit : public Road, public testing::WithParamInterface<LimitRow> {};

TEST_P(IdentifierLimit, HundredCharactersAtMost) {
  const LimitRow& row = GetParam();
  // Nothing answers and nothing is waited for: only the identifier's fate counts.
  RoadApp& road = Start({}, {{"Configuracion/Servicio", "http://127.0.0.1:1/service?wsdl"},
                             {"Asincrono/PeticionTimeOut", "0"}});
  const platform::ObjectRef request = road.Request(row.id);
  const platform::ObjectRef answer = row.batch ? road.Batch(road.List({request})) : road.Single(request);
  const std::vector<std::int32_t> errors = road.ErrorNumbers();
  const std::string id = row.batch ? "MD__" + row.id : row.id;
  if (row.accepted) {
    EXPECT_TRUE(answer->Get("DatosValidos").ToBool());
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 32006), 0);
    EXPECT_EQ(road.Audit(id, "RESPUESTA_GENERADA"), "int") << "the request went its whole way";
  } else {
    EXPECT_FALSE(answer->Get("DatosValidos").ToBool());
    EXPECT_EQ(errors, std::vector<std::int32_t>{32006});
    EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{}) << "no file named by a refused identifier";
  }
}

const std::string kEnye = "\xc3\xb1";  // "ñ", two bytes
const std::string kEuro = "\xe2\x82\xac";  // "€", three bytes

INSTANTIATE_TEST_SUITE_P(
    Road, IdentifierLimit,
    testing::Values(LimitRow{"Ascii100", Repeat("a", 100), false, true},
                    LimitRow{"Ascii101", Repeat("a", 101), false, false},
                    LimitRow{"TwoByte100", Repeat(kEnye, 100), false, true},  // 200 bytes
                    LimitRow{"TwoByte101", Repeat(kEnye, 101), false, false},
                    LimitRow{"Mixed100", Repeat("a" + kEnye, 50), false, true},
                    LimitRow{"BatchPrefixPlus96", Repeat(kEnye, 96), true, true},
                    LimitRow{"BatchPrefixPlus97", Repeat("b", 97), true, false},
                    // Every file name made from the identifier must fit in 255 bytes.
                    LimitRow{"ThreeByte80", Repeat(kEuro, 80), false, true},  // 240 bytes
                    LimitRow{"ThreeByte81", Repeat(kEuro, 81), false, false},
                    LimitRow{"ThreeByte100", Repeat(kEuro, 100), false, false},
                    LimitRow{"BatchPrefixPlusThreeByte78", Repeat(kEuro, 78), true, true},  // 238 bytes
                    LimitRow{"BatchPrefixPlusThreeByte79", Repeat(kEuro, 79), true, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
