#pragma once
// Starting the built program from the window tests: where the source tree and
// the program are, whether a tool is on PATH, and a child process run with its
// standard output in a file. The GL drivers and the system bus library SDL
// loads keep allocations until the process ends, which a sanitizer build would
// report as leaks of ours: a window run has leak checking off (every other
// test of the program keeps it on).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tri::test::window {

inline std::filesystem::path sourceDir() {
    const char* env = std::getenv("TRIFORM_SOURCE_DIR");
    return env ? std::filesystem::path(env) : std::filesystem::path(TRIFORM_SOURCE_DIR);
}

// A program of this build (`triform`, `triform_test`): beside $TRIFORM_BIN,
// else in app/ beside this test's tests/ folder.
inline std::filesystem::path builtProgram(const std::string& name) {
    if (const char* env = std::getenv("TRIFORM_BIN")) return std::filesystem::path(env).parent_path() / name;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / name;
}

inline bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    return false;
}

// This process's environment with leak checking off.
inline std::vector<std::string> windowEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = entry + ":detect_leaks=0";
        else
            env.push_back(entry);
    }
    env.push_back(asan);
    return env;
}

// Runs a program (found on PATH) with its standard output sent to a file (by
// default discarded); its exit status, or -1 when it could not start or did
// not exit normally.
inline int run(const std::vector<std::string>& args, const std::filesystem::path& output = "/dev/null",
               const std::vector<std::string>& environment = windowEnvironment()) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace tri::test::window
