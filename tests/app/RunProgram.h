#pragma once
// The program run in-process for the command-line tests, its standard output
// and standard error captured together.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"

namespace tri::test {

struct Ran {
    int code = -1;
    std::string out;  // standard output and standard error together
};

inline Ran runTriform(std::vector<std::string> args) {
    args.insert(args.begin(), "triform");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    std::ostringstream captured;
    auto* oldOut = std::cout.rdbuf(captured.rdbuf());
    auto* oldErr = std::cerr.rdbuf(captured.rdbuf());
    Ran r;
    r.code = tri::app::runProgram(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    r.out = captured.str();
    return r;
}

}  // namespace tri::test
