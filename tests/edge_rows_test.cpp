// The rows at the program's edges, run on the in-memory host: besides the
// output, messages and status, every file the run opened is closed at its
// end, and the strict heaps find any block lost by a resize, written beyond
// its end or left behind.
#include "edge_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/incsift.h"
#include "fake_platform.h"
#include "program_state.h"

namespace {

int RunProgram(std::vector<std::string> args) {
  args.insert(args.begin(), "incsift");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return ProgramEntry(static_cast<int>(args.size()), argv.data());
}

std::string Alone(const std::string& argument) {
  ResetProgramState();
  RunProgram({argument});
  return fake::Output();
}

class EdgeRowsInMemory : public ::testing::TestWithParam<edge::Row> {};

TEST_P(EdgeRowsInMemory, Run) {
  const edge::Row& row = GetParam();
  std::string out = edge::WithAlone(row.out, Alone);
  ResetProgramState();
  for (const auto& file : row.files) fake::AddFile(file.first, file.second);
  int status = RunProgram(row.args);
  EXPECT_EQ(fake::Output(), out) << "standard output";
  EXPECT_EQ(fake::Errors(), row.err) << "standard error";
  EXPECT_EQ(status, row.status) << "exit status";
  EXPECT_EQ(fake::OpenNow(), 0) << "files left open";
  EXPECT_EQ(fake::LiveBlocks(), 0) << "blocks of the list's heap left";
  EXPECT_EQ(fake::MemoLiveBlocks(), 0) << "blocks of the memo's heap left";
  EXPECT_EQ(fake::HeapDamage(), "");
  ResetProgramState();
}

INSTANTIATE_TEST_SUITE_P(Rows, EdgeRowsInMemory,
                         ::testing::ValuesIn(edge::Rows()),
                         [](const ::testing::TestParamInfo<edge::Row>& info) {
                           return edge::TestName(info.param.name);
                         });

}  // namespace
