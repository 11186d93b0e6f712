#pragma once
// The readable record of a bot run: one line per event, stamped with the game
// time — scene loads, panels and tips shown, kills, time-scale changes, the
// progress the game writes ("Level"), failure-model stops, and what the bot
// pressed. While a run plays on a terminal, one progress line is kept updated
// below the record (standard error).
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace tri {
class Engine;
class GameObject;
}

namespace tri::bot {

class Timeline {
public:
    // `progress`: keep the progress line on standard error.
    Timeline(std::ostream& out, bool progress);

    // Reads the frame that just ran and writes what changed; `panels` are the
    // panels drawn now, topmost first (panelsShown).
    void observe(const Engine& engine, int level, int enemies, const std::vector<const GameObject*>& panels);
    // A line of the bot's own (a press, a decision).
    void note(const Engine& engine, const std::string& what);
    // The kill count the heads-up display shows now.
    int kills() const { return kills_; }
    int stops() const { return stops_; }
    void endProgress();
    // A scene was built: the next observation reports it, even when it is the
    // scene that was playing (a restart).
    void sceneLoaded() { sceneFresh_ = true; }

private:
    void line(const Engine& engine, const std::string& what);

    std::ostream& out_;
    bool progress_;
    bool progressShown_ = false;
    int scene_ = -2;
    bool sceneFresh_ = false;
    std::map<std::string, bool> panels_;
    std::map<std::string, bool> cards_;  // the level canvases' panels shown last frame
    float timeScale_ = -1;
    int levelPref_ = -1;
    int kills_ = 0;
    int stops_ = 0;
    long long frames_ = 0;
};

}  // namespace tri::bot
