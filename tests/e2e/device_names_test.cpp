// Names of the devices that DOS gave file names (CON, PRN, AUX, NUL, COM1
// to COM9, LPT1 to LPT9) before the first '.', in any case and in any
// directory: Windows would open the device (and a serial port waits for
// ever), so the Windows build never opens one; a POSIX host reads a file of
// that name like any other.
#include <string>
#include <vector>

#include "runner.h"

namespace {

using e2e::File;

const std::string NOT_OPENED = "incsift: Warning: can't open '";

const std::vector<std::string> DEVICES = {
    "con.h",      "PRN.H",         "Aux.h",  "nul",      "NUL.",   "com1.h",
    "CoM2.inc",   "com3.h",        "COM4.H", "com5.x.y", "com6.h", "com7.h",
    "com8.h",     "COM9.h",        "lpt1.h", "LPT2.H",   "lPt3.h", "lpt4.h",
    "lpt5.h",     "lpt6.h",        "lpt7.h", "lpt8.h",   "Lpt9.h", "inc/aux.h",
    "inc\\CON.H", "inc/sub/prn.h", "aux .h"};

// Names that only look like one: each is a file.
const std::vector<std::string> LOOKALIKES = {
    "console.h", "com10.h", "com0.h", "lpt0.h",     "auxx.h",    "xnul.h",
    "com.h",     "nul_.h",  "lpt.h",  "inc/conx.h", "prn-list.h"};

std::string Rule(const std::vector<std::string>& names) {
  std::string rule = "a.obj:\t\t\ta.c";
  for (const std::string& name : names) rule += " " + name;
  return rule + "\n";
}

// The file that the name `written` opens on a POSIX host.
std::string OnDisk(std::string written) {
  for (char& c : written)
    if (c == '\\') c = '/';
  return written;
}

TEST(DeviceNames, AnIncludedDeviceIsWarnedAboutAndNamed) {
  std::vector<File> files;
  std::vector<std::string> names = DEVICES;
  names.insert(names.end(), LOOKALIKES.begin(), LOOKALIKES.end());
  std::string source;
  std::string warnings;
  for (const std::string& name : names) {
    source += "#include \"" + name + "\"\n";
    files.push_back({e2e::OnWindows() ? OnDisk(name) : name, ""});
  }
  for (const std::string& name : DEVICES) warnings += NOT_OPENED + name + "'\n";
  files.push_back({"a.c", source});
  e2e::Result result =
      e2e::Run(e2e::Binary(), files, {"-l0", "a.c"}, e2e::CAPTURED);
  EXPECT_EQ(e2e::Visible(result.out),
            e2e::Visible(e2e::AsWritten(Rule(names))));
  EXPECT_EQ(e2e::Visible(result.err),
            e2e::Visible(e2e::AsWritten(e2e::OnWindows() ? warnings : "")));
  EXPECT_EQ(result.status, 0);
}

TEST(DeviceNames, ADeviceAsASourceOrAResponseFileCannotBeOpened) {
  struct Row {
    std::vector<File> files;
    std::vector<std::string> args;
    std::string windowsErr;
    std::string posixOut;
  } rows[] = {
      {{{"aux.c", "#include \"ok.h\"\n"}, {"ok.h", ""}},
       {"aux.c"},
       "incsift: Can't open 'aux.c'\n",
       "aux.obj:\t\taux.c ok.h\n"},
      {{{"src/Com1.c", ""}},
       {"src/Com1.c"},
       "incsift: Can't open 'src/Com1.c'\n",
       "src/Com1.obj:\tsrc/Com1.c\n"},
      {{{"nul.rsp", "ok.c\n"}, {"ok.c", ""}},
       {"@nul.rsp"},
       "incsift: Can't open 'nul.rsp'\n",
       "ok.obj:\t\t\tok.c\n"},
      {{{"con", "ok.c\n"}, {"ok.c", ""}},
       {"@con"},
       "incsift: Can't open 'con'\n",
       "ok.obj:\t\t\tok.c\n"},
  };
  for (const Row& row : rows) {
    e2e::Result result =
        e2e::Run(e2e::Binary(), row.files, row.args, e2e::CAPTURED);
    SCOPED_TRACE(row.args[0]);
    if (e2e::OnWindows()) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, e2e::AsWritten(row.windowsErr));
      EXPECT_EQ(result.status, 1);
    } else {
      EXPECT_EQ(e2e::Visible(result.out), e2e::Visible(row.posixOut));
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
    }
  }
}

}  // namespace
