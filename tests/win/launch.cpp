// Test-only: starts incsift.exe, which lies beside this program, with the
// exact raw command line in the environment variable INCSIFT_COMMAND_LINE,
// sharing this program's standard streams, and exits with its status. Wine
// builds a command line of its own from a Unix argument vector; this one
// reaches the start-up unchanged.
#include <windows.h>

#include <cstdlib>
#include <string>

int main() {
  const char* line = std::getenv("INCSIFT_COMMAND_LINE");
  if (line == nullptr) return 125;
  std::string command = line;  // CreateProcessA may write into it
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process;
  // With no application name the program is looked for first in the
  // directory of this one.
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process))
    return 126;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 127;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
