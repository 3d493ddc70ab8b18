// The fixture of every row: one RoadApp, and after the row, once every
// executor it started has ended, no file of the app folder holds a password.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "road_env.h"

namespace roadtest {

class Road : public ::testing::Test {
 protected:
  RoadApp& Start(const std::string& scenario = {}, const IniChanges& changes = {}) {
    road_ = std::make_unique<RoadApp>(scenario, changes);
    return *road_;
  }
  void TearDown() override {
    if (!road_) return;
    road_->WaitForExecutors();
    const std::string folder = road_->App().Path();
    EXPECT_EQ(FilesHolding(folder, kPassword), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(folder, kProxyPassword), std::vector<std::string>{});
    road_.reset();
  }
  std::unique_ptr<RoadApp> road_;
};

inline const char* kScenario = R"([service]
ok_code = DISP_OK
ok_text = Dispensación realizada correctamente

[dispensing P-WARN]
warning = AV1|Aviso uno
warning = AV2|Aviso & dos

[dispensing P-REJ]
warning = AV9|Aviso nueve
rejection = R01|Receta caducada
rejection = R02|Producto no autorizado
)";

}  // namespace roadtest
