// Runs of the whole program at its edges. At each of its fixed sizes (the
// line buffer and the reads of whole lines, the host's blocks, the memo's
// text chunks, the rule writer's stage and the host's output buffer, the
// two-word copy of a name, the list's growth steps and its last name) a row
// sits on the size, one byte under it and one over; and every way of ending
// a run early, from the command line, a response file and a nested one.
// Each row names every byte of standard output and standard error and the
// status. The unit tests run the rows on the in-memory host with its strict
// heaps, the end-to-end tests against the real binary.
#ifndef INCSIFT_TESTS_EDGE_ROWS_H
#define INCSIFT_TESTS_EDGE_ROWS_H

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace edge {

struct Row {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // path, bytes
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status = 0;
};

// Stands in a row's `out` for what the program writes when given this one
// argument alone (--help, --version): the rows say where it goes, not what
// it is.
const char ALONE[] = "\x01";

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// `out` with every ALONE + argument + ALONE replaced by `alone(argument)`.
std::string WithAlone(const std::string& out,
                      std::string (*alone)(const std::string& argument));

// Every row, in a stable order.
std::vector<Row> Rows();

// A test name made of a row's name.
std::string TestName(const std::string& name);

// The include line of the C family for `name`.
std::string IncludeLine(const std::string& name);

// A name of `length` bytes (at least 3) that ends in ".h", its other bytes
// made from `seed` so that rows and names differ.
std::string NameOfLength(std::size_t length, int seed = 0);

// "incsift: Warning: can't open '<name>'\n".
std::string CantOpen(const std::string& name);

}  // namespace edge

#endif
