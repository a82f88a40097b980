// The small tree that the rule options' and the output file's rows share.
#ifndef INCSIFT_TESTS_E2E_RULE_TREE_H
#define INCSIFT_TESTS_E2E_RULE_TREE_H

#include <string>
#include <vector>

#include "runner.h"

namespace rule_tree {

// a.c includes x.h, gone.h (missing) and y.h; y.h includes z.h; b.c
// includes z.h and x.h.
const std::vector<e2e::File> TREE = {
    {"a.c", "#include \"x.h\"\n#include \"gone.h\"\n#include \"y.h\"\n"},
    {"b.c", "#include \"z.h\"\n#include \"x.h\"\n"},
    {"x.h", ""},
    {"y.h", "#include \"z.h\"\n"},
    {"z.h", ""}};
const std::string GONE = "incsift: Warning: can't open 'gone.h'\n";
const std::string A_RULE = "a.obj:\t\t\ta.c x.h gone.h y.h z.h\n";
const std::string B_RULE = "b.obj:\t\t\tb.c z.h x.h\n";

}  // namespace rule_tree

#endif
