// The message log's size rule holds for every line written, not only when a
// facade or sender starts: a line that finds the log at or past its limit
// deletes it and starts a new one, banner first. Two writers at once (the
// caller and the executor share the file) restart it without tearing a line.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "platform/files.h"
#include "temp_app.h"

namespace {

struct Limit {
  const char* name;
  std::int64_t bytes;
};

class LogSizeRule : public testing::TestWithParam<Limit> {};

TEST_P(LogSizeRule, HoldsForEveryLineWritten) {
  testsupport::TempFolder folder;
  const std::string path = folder / "Interface.log";
  const std::int64_t limit = GetParam().bytes;
  // Past the limit by at most the banner and one line, at every moment.
  const std::int64_t bound = limit + 1024;
  const std::string payload(100, 'x');
  constexpr int kLines = 400;
  std::vector<std::int64_t> overSize[2];
  auto writer = [&](int id) {
    common::CLog log;  // each writer its own log, as each process has
    log.SetFileName(path);
    log.SetHeader("Log envío/recepción mensajes con SOAP ");
    log.SetOptions(common::lfgToFile);
    log.SetSizeLimit(limit);
    for (int i = 0; i < kLines; ++i) {
      log.Writeln("T" + std::to_string(id) + " " + std::to_string(i) + " " + payload);
      const std::int64_t size = platform::RegularFileSize(path).value_or(-1);
      if (size > bound) overSize[id].push_back(size);  // missing for a moment while restarted
    }
  };
  std::thread other(writer, 1);
  writer(0);
  other.join();
  EXPECT_EQ(overSize[0], std::vector<std::int64_t>{});
  EXPECT_EQ(overSize[1], std::vector<std::int64_t>{});

  const std::string text = testsupport::ReadFile(path);
  ASSERT_TRUE(text.starts_with(std::string(80, '*') + "\r\n")) << "a restarted log begins with its banner";
  // Banner, " Iniciando" line, then whole lines of the two writers only.
  const std::regex line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} T[01] \d+ x{100})");
  std::size_t start = 0, lines = 0;
  for (int banner = 0; banner < 4; ++banner) start = text.find("\r\n", start) + 2;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line)) << text.substr(start, end - start);
    start = end + 2;
    ++lines;
  }
  EXPECT_GE(lines, 1u);
  if (limit == 1) {
    EXPECT_EQ(lines, 1u) << "a log of one byte keeps the latest line alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, LogSizeRule,
                         testing::Values(Limit{"OneByte", 1}, Limit{"FourKilobytes", 4096},
                                         Limit{"SixtyFourKilobytes", 65536}),
                         [](const testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

TEST(LogSizeRule, WithoutALimitTheLogOnlyGrows) {
  testsupport::TempFolder folder;
  common::CLog log;
  log.SetFileName(folder / "Interface.log");
  log.SetOptions(common::lfgToFile);
  for (int i = 0; i < 200; ++i) log.Writeln(std::string(100, 'y'));
  EXPECT_GT(testsupport::ReadFile(folder / "Interface.log").size(), 200u * 100u);
}

}  // namespace
