#pragma once
// A scenario: a plain text file of timed actions and checks played headless on
// the real engine (docs/scenarios.md is the designer's reference). This header
// holds the parsed form; Parser.cpp reads it from text, Runner.cpp plays it.
//
//   load file tests/fixtures/scenario/countdown.json
//   advance 2 seconds
//   expect text "Canvas/Timer" == "8"
//
// Every line is one command. Parsing checks the whole file before anything
// runs, so a typo on line 40 is reported before line 1 plays.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Limits.h"

namespace tri::scenario {

using json = nlohmann::json;

// What a check reads from the running game.
enum class ProbeKind {
    Active,        // object active in the scene            active PATH
    Enabled,       // a component's enabled flag            enabled PATH [Type]
    Visible,       // widget drawn                          visible PATH
    Interactable,  // button would take a press             interactable PATH
    Text,          // text label                            text PATH
    Fill,          // image fill amount                     fill PATH
    Value,         // slider value                          value PATH
    Colour,        // widget colour (r g b a)               colour PATH
    Field,         // a component's field by name           field PATH Type.name
    Global,        // global of the game state              global Class.name
    Pref,          // preference value                      pref KEY
    TimeScale,     //                                       timescale
    SoundPaused,   // the global sound pause                sound paused
    SceneIndex,    //                                       scene index
    SceneName,     //                                       scene name
    Clip,          // clip playing on an Animation ("" none) clip PATH
    Flag,          // animator flag                         flag PATH NAME
    Position,      // world position (x y z)                position PATH
    CountTag,      // active objects with a tag             count tag TAG
    CountName,     // active objects with a name            count name NAME
    Logged,        // a debug log line has been written     log LINE
    Service,       // the outside services were asked it    service LINE
    Stops,         // failure-model stops so far            stops [PATH Type]
    Running,       // instances of a timed sequence         running PATH Type "Name"
    Invoking,      // a repeating call is pending           invoking PATH Type "Name"
};

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };

struct Probe {
    ProbeKind kind = ProbeKind::Active;
    std::string path;       // object path, global name, preference key, tag, log line
    std::string component;  // component type (Enabled, Field, Running, Invoking, Stops of one script)
    std::string name;       // field name (Field), flag name (Flag), sequence or method (Running, Invoking)
    std::string text;       // how the source wrote it, for messages
};

struct Check {
    Probe probe;
    CompareOp op = CompareOp::Eq;
    json expected;                     // number, string, bool or array of numbers
    std::optional<double> tolerance;   // numbers only; default kDefaultTolerance
    std::string text;                  // the check as written
};

// Numbers compare equal within this unless a check says `within`.
inline constexpr double kDefaultTolerance = 1e-3;

// A real frame time of 1/60 s unless the file sets `frametime`.
inline constexpr double kDefaultFrameTime = 1.0 / 60.0;
// A frame time (`frametime`, `frames`) is more than 0 and at most this.
inline constexpr double kMaxFrameTime = 10.0;
// At most this many frames in one `advance` or `advance until ... limit`.
inline constexpr long long kMaxFrames = app::kMaxFrames;
// `advance until` gives up after this much real time unless it says `limit`.
inline constexpr double kDefaultUntilLimitSeconds = 10.0;

enum class CommandKind {
    // set-up
    Build,       // build FILE
    PrefsFrom,   // prefs FILE            (first command only)
    Platform,    // platform phone|desktop
    Screen,      // screen W H
    Seed,        // seed N
    Ads,         // ads watched|skipped|failed|overlay
    SkipAd,      // skip ad   (the player closes the rewarded video's overlay)
    FrameTime,   // frametime SECONDS
    Restart,     // restart
    // scenes and time
    LoadIndex,   // load scene N
    LoadName,    // load scene "Name"
    LoadFile,    // load file PATH
    AdvanceFrames,   // advance N frames
    AdvanceSeconds,  // advance S seconds
    AdvanceUntil,    // advance until CHECK [limit N seconds|frames]
    Frames,          // frames T1 T2 ...   (one frame of each real time: recorded runs)
    // reaching into the game
    SetField,    // set field PATH Type.name = VALUE
    SetGlobal,   // set global Class.name = VALUE
    SetPref,     // set pref KEY = VALUE
    SetActive,   // set active PATH = BOOL
    SetEnabled,  // set enabled PATH Type = BOOL
    SetTimeScale,// set timescale = NUMBER
    SetSoundPaused,  // set sound paused = BOOL
    SetFill,     // set fill PATH = NUMBER
    SetText,     // set text PATH = STRING
    SetPosition, // set position PATH = X Y Z
    SetRotation, // set rotation PATH = X Y Z  (Euler degrees)
    SetVelocity, // set velocity PATH = X Y Z  (a rigid body)
    PlayClip,    // play clip PATH "Name"
    Call,        // call PATH Type.Handler [ARG]
    // acting as a player
    Click, Press, Release,           // click PATH
    TouchAt, TouchOn,                // touch F at X Y / touch F on PATH
    MoveTo, MoveBy, MoveOnto,        // move F to X Y / move F by DX DY / move F onto PATH
    Lift, LiftAt,                    // lift F / lift F at X Y
    Cancel,                          // cancel F   (the system took the touch away)
    TapAt, TapOn,                    // tap at X Y / tap on PATH
    Drag,                            // drag PATH by DX DY [finger F]
    MouseMoveTo, MouseMoveOnto,      // mouse move to X Y / mouse move onto PATH
    MouseDown, MouseUp,              // mouse down [left|right|middle]
    KeyDown, KeyUp,                  // key down NAME
    // checking
    Expect,      // expect CHECK
};

struct Command {
    CommandKind kind = CommandKind::Expect;
    int line = 0;
    std::string source;       // the line as written (trimmed)
    std::string path;         // object path, file, key, global name, scene name
    std::string component;    // component type
    std::string name;         // field / handler / flag / key / mode name
    int finger = 0;           // finger id, mouse button
    long long count = 0;      // frames, scene index, seed, screen width
    long long count2 = 0;     // screen height
    double x = 0, y = 0;      // pixel point, offset, seconds, frame time
    std::vector<double> times;  // Frames: the real time of each frame
    json value;               // value to set, handler argument
    bool hasValue = false;
    Check check;              // Expect, AdvanceUntil
    bool limitInFrames = false;  // AdvanceUntil: limit counted in frames
    double limit = kDefaultUntilLimitSeconds;
};

struct Scenario {
    std::string file;
    std::vector<Command> commands;
};

struct ParseError {
    std::string file;
    int line = 0;
    std::string message;
};

struct ParseResult {
    Scenario scenario;
    std::vector<ParseError> errors;  // empty: parsed
    bool ok() const { return errors.empty(); }
};

// Parses scenario text; `file` names it in errors. Never throws.
ParseResult parse(const std::string& text, const std::string& file);
// Reads and parses a file; a file that cannot be read is one error at line 0.
ParseResult parseFile(const std::string& path);

// Renders a value as a scenario would write it: 3, 0.5, "text", true, 1 2 3.
std::string formatValue(const json& v);
// A text in double quotes with JSON escapes, for messages: a newline or a
// quote in it cannot forge another line, and bytes that are not UTF-8 show
// as U+FFFD instead of stopping the message.
std::string quotedText(std::string_view s);

}  // namespace tri::scenario
