// An audit file that has grown for years: a dispensing still writes and reads
// every key of its own record, and leaves every earlier record as it was,
// also after a stop tore the file's tail.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "killed_writer.h"
#include "platform/profile.h"
#include "platform/profile_section.h"
#include "road_fixture.h"

using namespace roadtest;
namespace fs = std::filesystem;

namespace {

constexpr int kEarlier = 100000;

std::string EarlierSection(int i) {
  return "[OLD" + std::to_string(i) + "]\r\nFECHA_ENVIO=23/01/02 10:11:12\r\nPETICION_GENERADA=Si\r\n"
         "MENSAJE_ENVIADO=Si\r\nMENSAJE_RECIBIDO=Si\r\nRESPUESTA_GENERADA=srv\r\nTEXTO_RESPUESTA=\r\n";
}

}  // namespace

TEST_F(Road, AuditFileWithAHundredThousandEarlierRecordsKeepsEveryKey) {
  RoadApp& road = Start(kScenario);
  fs::create_directories(road / "Auditoria");
  std::string earlier;
  for (int i = 0; i < kEarlier; ++i) earlier += EarlierSection(i);
  testsupport::WriteFile(road / "Auditoria/audit.log", earlier);
  fs::permissions(road / "Auditoria/audit.log", fs::perms::owner_read | fs::perms::owner_write);

  // A new identifier, and one of the earliest again: its record is reset in place.
  for (const std::string id : {"NEW1", "OLD17", "NEW2"}) {
    SCOPED_TRACE(id);
    road.Facade();
    auto answer = road.Single(road.Request(id, id == "NEW2" ? "P-WARN" : "650671"));
    EXPECT_EQ(road.Events().back(), "AlTerminarSolicitudDispensacion(True,1)");
    EXPECT_TRUE(answer->Get("DispensacionRealizada").ToBool());
    road.WaitForExecutors();
    // One reading of the large file for all the keys.
    const platform::ProfileReading record(road / "Auditoria/audit.log");
    EXPECT_EQ(record.Get(id, "PETICION_GENERADA", "<none>"), "Si");
    EXPECT_EQ(record.Get(id, "MENSAJE_ENVIADO", "<none>"), "Si");
    EXPECT_EQ(record.Get(id, "MENSAJE_RECIBIDO", "<none>"), "Si");
    EXPECT_EQ(record.Get(id, "RESPUESTA_GENERADA", "<none>"), "srv");
    EXPECT_EQ(record.Get(id, "TEXTO_RESPUESTA", "<none>"), "");
    EXPECT_NE(record.Get(id, "FECHA_ENVIO", "<none>"), "23/01/02 10:11:12");
  }

  // Every earlier record but the one dispensed again is byte for byte where it was.
  const std::string file = road / "Auditoria/audit.log";
  const std::string text = testsupport::ReadFile(file);
  std::size_t offset = 0;
  int changed = 0;
  for (int i = 0; i < kEarlier; ++i) {
    const std::string record = EarlierSection(i);
    if (i != 17 && text.compare(offset, record.size(), record) != 0 && ++changed <= 3)
      ADD_FAILURE() << "OLD" << i << " changed: " << text.substr(offset, record.size());
    offset += record.size();
  }
  EXPECT_EQ(changed, 0);
  // One record of OLD17 is read, by both readers.
  const auto headers = [&](const std::string& header) {
    std::size_t count = 0;
    for (auto at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(headers("[OLD17]"), 1u);
  EXPECT_EQ(platform::GetProfileSectionString(file, "OLD17", "RESPUESTA_GENERADA", "<none>"), "srv");
  EXPECT_EQ(platform::GetProfileString(file, "OLD99999", "RESPUESTA_GENERADA"), "srv");
}

// A writer stopped right after the CR of a new record's first line leaves a
// lone CR at the end of the file: the next dispensing cuts that torn tail off
// and writes its record through the index, as before the stop.
TEST_F(Road, AuditFileTornByAStoppedWriterKeepsItsIndexAndEveryRecord) {
  constexpr int kRecords = 20000;
  RoadApp& road = Start(kScenario);
  fs::create_directories(road / "Auditoria");
  const std::string file = road / "Auditoria/audit.log", index = platform::SectionIndexFile(file);
  std::string earlier;
  for (int i = 0; i < kRecords; ++i) earlier += EarlierSection(i);
  testsupport::WriteFile(file, earlier);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  auto dispense = [&](const std::string& id) {
    road.Facade();
    auto answer = road.Single(road.Request(id, "650671"));
    EXPECT_TRUE(answer->Get("DispensacionRealizada").ToBool());
    road.WaitForExecutors();
  };
  auto inodeOf = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  dispense("NEW1");
  const std::string untorn = testsupport::ReadFile(file);
  const auto fileInode = inodeOf(file), indexInode = inodeOf(index);

  // "[TORN]" as it is written before its name, cut right after its CR.
  const std::string torn = "[]ORN]\r";
  ASSERT_TRUE(audittest::TearAnAppend(file, "TORN", {{"FECHA_ENVIO", "24/05/06 07:08:09"}},
                                      static_cast<long>(torn.size()), road / "writer.err")
                  .starts_with("stopped t "));
  ASSERT_TRUE(testsupport::ReadFile(file) == untorn + torn);

  dispense("NEW2");
  const std::string text = testsupport::ReadFile(file);
  EXPECT_EQ(inodeOf(file), fileInode) << "the audit file was written anew";
  EXPECT_EQ(inodeOf(index), indexInode) << "the index was rebuilt";
  // Every earlier record and NEW1 byte for byte, then NEW2 where the torn tail was.
  EXPECT_TRUE(text.starts_with(untorn + "[NEW2]\r\n")) << text.substr(std::min(text.size(), untorn.size() - 40), 80);
  const platform::ProfileReading record(file);
  for (const char* key : {"PETICION_GENERADA", "MENSAJE_ENVIADO", "MENSAJE_RECIBIDO"}) {
    EXPECT_EQ(record.Get("NEW2", key, "<none>"), "Si") << key;
    EXPECT_EQ(platform::GetProfileSectionString(file, "NEW2", key, "<none>"), "Si") << key;
  }
  EXPECT_EQ(platform::GetProfileSectionString(file, "NEW2", "RESPUESTA_GENERADA", "<none>"), "srv");
  EXPECT_EQ(platform::GetProfileSectionString(file, "OLD17", "RESPUESTA_GENERADA", "<none>"), "srv");
}
