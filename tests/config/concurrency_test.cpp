// Real processes updating the INI counters and one audit section at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "helper_process.h"
#include "interface/file_admin.h"
#include "platform/profile.h"

using configtest::ModuleFolder;
using testsupport::Spawn;
using testsupport::WaitAll;
using testsupport::WriteFile;

namespace {

// 8 processes with 200 updates each make 1600. Each update reads the counter and writes it back,
// so two that overlapped without a lock would lose one and end lower.
TEST(Concurrency, EightProcessesCountTo1600) {
  ModuleFolder folder;
  const std::string go = folder / "go";
  WriteFile(folder.Ini(), "[Configuracion]\r\nServicio=x\r\n[MensajeSOAP]\r\nEnviados=0\r\nRecibidos=7\r\n");
  std::vector<pid_t> pids;
  for (int i = 0; i < 8; ++i) pids.push_back(Spawn({CONFIG_HELPER, "count", folder.Path(), "Enviados", "200", go}));
  // Checked before the reader thread exists: leaving the test by ASSERT with a thread still to be
  // joined would end the whole program.
  ASSERT_EQ(std::count(pids.begin(), pids.end(), -1), 0);

  // A reader alongside never finds the counter missing or going back.
  std::atomic<bool> done{false};
  int missing = 0, backwards = 0;
  std::thread reader([&] {
    long last = 0;
    while (!done) {
      std::string v = platform::GetProfileString(folder.Ini(), "MensajeSOAP", "Enviados", "<missing>");
      if (v == "<missing>") {
        ++missing;
        continue;
      }
      long n = std::stol(v);
      if (n < last) ++backwards;
      last = n;
    }
  });
  // The helpers wait for this file, so they start counting together and with the reader already
  // launched.
  WriteFile(go, "");
  std::vector<int> codes = WaitAll(pids);
  done = true;
  reader.join();

  EXPECT_EQ(codes, std::vector<int>(8, 0));
  EXPECT_EQ(platform::GetProfileString(folder.Ini(), "MensajeSOAP", "Enviados"), "1600");
  // Each update rewrites a shared file; the neighbouring key and section must come through all
  // 1600 unchanged.
  EXPECT_EQ(platform::GetProfileString(folder.Ini(), "MensajeSOAP", "Recibidos"), "7");
  EXPECT_EQ(platform::GetProfileString(folder.Ini(), "Configuracion", "Servicio"), "x");
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(backwards, 0);
}

// The processes write different keys of one section, and each checks before a write that its last
// value is still there. A write based on an old copy of the file would undo the other's and give
// exit status 4.
TEST(Concurrency, TwoProcessesShareOneAuditSection) {
  ModuleFolder folder;
  dispensing::CFileAdmin().MakeAuditor();
  const std::string go = folder / "go";
  std::vector<pid_t> pids = {Spawn({CONFIG_HELPER, "audit", folder.Path(), "R1", "text", "500", go}),
                             Spawn({CONFIG_HELPER, "audit", folder.Path(), "R1", "response", "500", go})};
  ASSERT_EQ(std::count(pids.begin(), pids.end(), -1), 0);
  WriteFile(go, "");
  EXPECT_EQ(WaitAll(pids), (std::vector<int>{0, 0}));

  const std::string file = folder / "Auditoria/audit.log";
  // The 500 writes are numbered from 0, so the last one is 499.
  EXPECT_EQ(platform::GetProfileString(file, "R1", "TEXTO_RESPUESTA"), "text499");
  EXPECT_EQ(platform::GetProfileString(file, "R1", "RESPUESTA_GENERADA"), "xml");  // the 500th of srv, xml, int
  EXPECT_EQ(configtest::ModeOf(file), 0600u);
}

}  // namespace
