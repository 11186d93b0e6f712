#pragma once
// The start order of the scripts that set the time scale when they start.
//
// Several scripts of one scene set the process-wide time scale in their start
// hook, and the last to start decides it. A level must start with time stopped
// behind its briefing, the menu with time stopped behind the consent dialog,
// whatever order the designer put the objects in. So the scripts that set the
// time running start first (lower first, engine's per-class execution order;
// ties keep scene order), and the panels that stop it start last, at the
// default order 0: the level controller `Genral`, `Level1Instructions`.
//
// The order changes only the start hooks: none of these classes has a
// per-frame hook.
namespace tri::game::startOrder {

// `StartScript`: time 1, a clean slate for the scene (a level may have left 0).
inline constexpr int kClearTime = -30;
// `Movie` and `BrfoeALL`: time 1 for the intro; `Movie`'s laser panel stops it
// (and the level controller's briefing, which starts after, stops it anyway).
inline constexpr int kIntro = -20;
// `ConsentScript`: its dialog stops time over whatever started before it; when
// the dialog stays closed it sets time 1, so it must come before the panels.
inline constexpr int kConsent = -10;

}  // namespace tri::game::startOrder
