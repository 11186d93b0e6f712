#pragma once
// The game's shared vocabulary: tags, clip names, preference keys, scene build
// indices, holder objects, layers and debug log lines, and what the scripts
// know about scenes by build index (timed sequences and repeating calls are
// named once, in their script's describe()). Scripts use these constants
// instead of repeating literals; the values are binding (scenes and stored
// preferences rely on them).
#include <array>
#include <cstddef>
#include <string_view>

namespace tri {

namespace tags {
constexpr std::string_view Player = "Player";
constexpr std::string_view Fire = "Fire";
constexpr std::string_view playerpunch = "playerpunch";
constexpr std::string_view Cool = "Cool";
constexpr std::string_view EnemyBullet = "EnemyBullet";
constexpr std::string_view Bullet = "Bullet";
constexpr std::string_view enemy = "enemy";
constexpr std::string_view Robber = "Robber";
constexpr std::string_view ChaseCar = "ChaseCar";
constexpr std::string_view enemypunch = "enemypunch";
constexpr std::string_view car = "car";
}  // namespace tags

// Objects looked up by name at run time.
namespace holders {
constexpr std::string_view BulletsPrefabs = "BulletsPrefabs";  // holder of the player's shells
constexpr std::string_view EnemyBullet = "EnemyBullet";        // holder of enemy bullets
}  // namespace holders

namespace layerNames {
constexpr std::string_view Shootable = "Shootable";
}

namespace clips {
constexpr std::string_view idle = "idle";
constexpr std::string_view walk = "walk";
constexpr std::string_view run = "run";
constexpr std::string_view Jump = "Jump";
constexpr std::string_view shootidle = "shootidle";
constexpr std::string_view shootwalk = "shootwalk";
constexpr std::string_view shoteer = "shoteer";
constexpr std::string_view Punch = "Punch";
constexpr std::string_view Kick = "Kick";
constexpr std::string_view stunt = "stunt";
constexpr std::string_view jumpup = "jumpup";
constexpr std::string_view jumpdown = "jumpdown";
constexpr std::string_view kick = "kick";
constexpr std::string_view Eating = "Eating";
constexpr std::string_view death = "death";
constexpr std::string_view eat = "eat";
constexpr std::string_view shoott = "shoott";
constexpr std::string_view die = "die";
}  // namespace clips

// Animator flags of the armed robots.
namespace animatorFlags {
constexpr std::string_view death = "death";
constexpr std::string_view idle = "idle";
}  // namespace animatorFlags

namespace prefKeys {
constexpr std::string_view Level = "Level";
constexpr std::string_view LionControllerTip = "LionControllerTip";
constexpr std::string_view RobotControllerTip = "RobotControllerTip";
constexpr std::string_view CarControllerTip = "CarControllerTip";
constexpr std::string_view swipeControl = "swipeControl";
constexpr std::string_view showConsent = "showConsent";
constexpr std::string_view setConsent = "setConsent";
constexpr std::string_view score = "score";
constexpr std::string_view car2 = "car2";
// "selectedlevel1" ... "selectedlevel9"
constexpr std::string_view selectedlevelPrefix = "selectedlevel";
}  // namespace prefKeys

namespace scenes {
constexpr int Intro = 0;
constexpr int MainMenu = 1;
constexpr int FirstLevel = 2;  // the ten levels of the completion table are 2 ... 11
constexpr int LastLevel = 11;

// Whether a build index is one of a set of scenes.
template <size_t N>
constexpr bool contains(const std::array<int, N>& set, int buildIndex) {
    for (int i : set)
        if (i == buildIndex) return true;
    return false;
}

// A run of build indices, both ends included.
struct Range {
    int first, last;
    constexpr bool contains(int buildIndex) const { return buildIndex >= first && buildIndex <= last; }
};

// The levels whose intro camera waits behind the laser instruction panel (Movie).
inline constexpr std::array LaserPanel{3, 6, 7, 9};
// The scenes whose intro big cat plays its death clip (BrfoeALL) ...
inline constexpr std::array LionDeathClip{0, 2, 4, 5, 6, 8, 9, 10, 11};
// ... and those that show an intro object instead.
inline constexpr std::array IntroObject{3, 7};
// The scenes whose start-of-level instructions text the script sets
// (Level1Instructions); others keep the designer's text.
inline constexpr Range EliminateText{1, 3};
inline constexpr Range ShootDownText{10, 12};

// One row of the completion table: the kill targets (exact, not lower bounds)
// and the scene they apply to.
struct CompletionRow {
    int basicAI2Kills;
    int enemyPuchKills;
    int buildIndex;
};
inline constexpr CompletionRow CompletionTable[] = {
    {1, 1, 2}, {2, 1, 3}, {2, 2, 4}, {2, 2, 5}, {2, 3, 6},
    {2, 3, 7}, {3, 3, 8}, {3, 3, 9}, {3, 3, 10}, {3, 3, 11},
};
// The scenes whose chase briefing the robbers' opening sets (Robber): the
// chase, and the shoot-down before the hideout; others keep the panel's text.
inline constexpr Range ChaseText{4, 6};
inline constexpr Range ShootDownCarText{7, 9};
}  // namespace scenes

namespace logLines {
constexpr std::string_view JoystickTouch = "JoystickTouch";
constexpr std::string_view ConsentGivenPrefix = "Consent: Yes pressed Consent Given ";
// The consent dialog stays closed at start: the advertising service goes ahead.
constexpr std::string_view ConsentAdsInitialising = "Consent: already dealt with; initialising the advertising service";
}  // namespace logLines

}  // namespace tri
