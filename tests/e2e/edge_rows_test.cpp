// The rows at the program's edges against the real binary, and the batched
// closes of the POSIX host under low limits on open files.
#include "edge_rows.h"

#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::Case;

// What the binary writes for `argument` alone, as a POSIX host writes it.
std::string Alone(const std::string& argument) {
  e2e::Result result = e2e::Run(e2e::Binary(), {}, {argument}, e2e::CAPTURED);
  std::string text;
  for (std::size_t i = 0; i < result.out.size(); i++) {
    if (result.out[i] == '\r' && i + 1 < result.out.size() &&
        result.out[i + 1] == '\n' && e2e::OnWindows())
      continue;
    text += result.out[i];
  }
  return text;
}

class EdgeRows : public ::testing::TestWithParam<edge::Row> {};

TEST_P(EdgeRows, Run) {
  const edge::Row& row = GetParam();
  Case c{row.name, {},        row.args, edge::WithAlone(row.out, Alone),
         row.err,  row.status};
  for (const auto& file : row.files)
    c.files.push_back({file.first, file.second});
  e2e::Check(c);
}

INSTANTIATE_TEST_SUITE_P(Rows, EdgeRows, ::testing::ValuesIn(edge::Rows()),
                         [](const ::testing::TestParamInfo<edge::Row>& info) {
                           return edge::TestName(info.param.name);
                         });

// a.c includes f1.h to f<count>.h, each present and read to its end, under a
// limit of `limit` open files: three of them are the standard streams.
Case Closes(int count, int limit, bool dosNames) {
  Case c{(count == 1 ? std::string("one file")
                     : std::to_string(count) + " files") +
             " under a limit of " + std::to_string(limit) + " open files" +
             (dosNames ? " with --dos-names" : ""),
         {},
         {"-l0", "a.c"},
         "",
         ""};
  std::string source, rule = "a.obj:\t\t\ta.c";
  for (int i = 1; i <= count; i++) {
    std::string name = "f" + std::to_string(i) + ".h";
    source += "#include \"" + std::string(dosNames ? "F" : "f") +
              std::to_string(i) + (dosNames ? ".H" : ".h") + "\"\n";
    c.files.push_back({name, "/* " + name + " */\n"});
    rule += " " + name;
  }
  c.files.push_back({"a.c", source});
  if (dosNames) c.args.insert(c.args.begin(), "--dos-names");
  c.out = rule + "\n";
  c.posixOnly = true;
  c.openFiles = limit;
  return c;
}

std::vector<Case> CloseCases() {
  std::vector<Case> cases;
  // Without a limit the batch fills: at 64 handles it is closed.
  for (int count : {64, 65, 128, 129, 200}) {
    cases.push_back(Closes(count, 0, false));
    cases.back().name = std::to_string(count) + " files, the limit as it is";
  }
  for (int limit : {4, 8, 16})
    for (int count : {1, 63, 64, 65})
      cases.push_back(Closes(count, limit, false));
  // The source stays open while its first include is looked up: the
  // listing needs a descriptor beside it.
  for (int limit : {5, 8}) cases.push_back(Closes(65, limit, true));
  // Two sources, so that the batch spans them, and a response file that
  // stays open while they are read.
  Case twice = Closes(65, 5, false);
  twice.name = "two sources and a response file under a limit of 5 open files";
  twice.files.push_back({"list.rsp", "a.c\na.c\n"});
  twice.args = {"-l0", "@list.rsp"};
  twice.out += twice.out;
  cases.push_back(twice);
  return cases;
}

E2E_TABLE(BatchedCloses, CloseCases());

}  // namespace
