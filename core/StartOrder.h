#pragma once
// The start order of the scripts that set the time scale when they start.
//
// Several scripts of one scene set the process-wide time scale in their start
// hook, and the last to start decides it. A level must start with time stopped
// behind its briefing, the menu with time stopped behind the consent dialog,
// whatever order the designer put the objects in. So the scripts that set the
// time running start first (lower first, engine's per-class execution order;
// ties keep scene order), and the panels that stop it start last.
//
// The level controller `Genral` keeps the default order 0 (its per-frame step
// stays in scene order); it resumes the sound and stops time. `Movie` starts
// after it, so the laser panel's sound pause holds, and `Level1Instructions`
// starts last and stops the time that `Movie`'s intro set running.
//
// The order changes only the start hooks: none of the classes given an order
// here has a per-frame hook.
namespace tri::game::startOrder {

// `StartScript`: time 1, a clean slate for the scene (a level may have left 0).
inline constexpr int kClearTime = -30;
// `BrfoeALL`: time 1 for the intro.
inline constexpr int kIntro = -20;
// `Movie`: time 1 for its intro camera, or its laser panel with time 0 and the
// sound paused; after the level controller, which resumes the sound.
inline constexpr int kMovie = 5;
// `ConsentScript`: its dialog stops time and sound over whatever started
// before it (the intro's `Movie` included); when the dialog stays closed it
// sets time 1, so it comes before the briefing.
inline constexpr int kConsent = 7;
// `Level1Instructions`: time 0 behind the briefing, whatever started before.
inline constexpr int kBriefing = 10;

}  // namespace tri::game::startOrder
