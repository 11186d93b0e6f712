#pragma once
// What the outside services were asked to do, one line each, oldest first:
//   "ads: initialise consent=1"   "ads: show placement=4"   "ads: watched placement=4"
//   "analytics: initialise"       "web: open https://..."   "web: refused file:///..."
//   "quit"
// Tests and scenarios read it; with `echo` on, each line also goes to standard
// error (the program's --verbose).
#include <string>
#include <string_view>
#include <vector>

namespace tri {

class ServiceLog {
public:
    void add(std::string line);
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view line) const;
    int count(std::string_view prefix) const;  // lines starting with prefix
    void clear() { lines_.clear(); }
    bool echo = false;

private:
    std::vector<std::string> lines_;
};

}  // namespace tri
