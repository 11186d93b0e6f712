#pragma once
// The triform program's command line: the subcommands, their errors and exit
// codes. main() is only this call, so tests run the program in-process.
//
//   exit 0  done, every check held
//   exit 1  a problem with the game's content, a failed scenario, an I/O error
//   exit 2  a command line that cannot be read (unknown command, bad value)
//
// Nothing escapes: every exception ends as one "triform: ..." line on standard
// error and exit code 1.
namespace tri::app {

inline constexpr const char* kVersion = "0.1.0";

int runProgram(int argc, const char* const* argv);

}  // namespace tri::app
