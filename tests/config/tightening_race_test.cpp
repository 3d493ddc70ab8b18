// A settings or audit file found open to others is replaced under the lock
// its writers take: real processes updating the message counters and one
// audit section all the while lose no update, however often the file is
// opened up and closed again meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "helper_process.h"
#include "interface/file_admin.h"
#include "platform/files.h"
#include "platform/profile.h"

using configtest::ModuleFolder;
using testsupport::Spawn;
using testsupport::WaitAll;
using testsupport::WriteFile;

TEST(TighteningRace, WritersAtWorkLoseNoUpdateWhileTheirFileIsReplaced) {
  ModuleFolder folder;
  dispensing::CFileAdmin().MakeAuditor();
  const std::string go = folder / "go", audit = folder / "Auditoria/audit.log";
  WriteFile(folder.Ini(), "[Configuracion]\r\nServicio=x\r\n[MensajeSOAP]\r\nEnviados=0\r\nRecibidos=0\r\n");
  WriteFile(audit, "[R1]\r\nTEXTO_RESPUESTA=\r\n");
  std::vector<pid_t> pids;
  for (int i = 0; i < 3; ++i) pids.push_back(Spawn({CONFIG_HELPER, "count", folder.Path(), "Enviados", "150", go}));
  pids.push_back(Spawn({CONFIG_HELPER, "audit", folder.Path(), "R1", "text", "150", go}));
  pids.push_back(Spawn({CONFIG_HELPER, "audit", folder.Path(), "R1", "response", "150", go}));
  ASSERT_EQ(std::count(pids.begin(), pids.end(), -1), 0);

  // Opened up by hand and closed again by every start, over and over, until
  // the writers are done.
  std::atomic<bool> done{false};
  int replaced = 0;
  std::thread opener([&] {
    do {
      for (const std::string& file : {folder.Ini(), audit}) {
        ::chmod(file.c_str(), 0666);
        if (platform::MakeOwnerOnly(file) == platform::OwnerOnly::Tightened) ++replaced;
      }
    } while (!done);
  });
  WriteFile(go, "");
  const std::vector<int> codes = WaitAll(pids);
  done = true;
  opener.join();

  EXPECT_EQ(codes, std::vector<int>(5, 0)) << "4: an audit key changed behind its writer's back";
  EXPECT_GT(replaced, 0);
  EXPECT_EQ(platform::GetProfileString(folder.Ini(), "MensajeSOAP", "Enviados"), "450");
  EXPECT_EQ(platform::GetProfileString(audit, "R1", "TEXTO_RESPUESTA"), "text149");
  EXPECT_EQ(platform::GetProfileString(audit, "R1", "RESPUESTA_GENERADA"), "int");  // the 150th of srv, xml, int
  for (const std::string& file : {folder.Ini(), audit}) EXPECT_EQ(configtest::ModeOf(file), 0600u) << file;
}
