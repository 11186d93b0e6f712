#pragma once
// The advertising service: rewarded videos only.
//
//   ads.initialize(true);                                   // Trailer, consent flag
//   ads.onRewardedVideoWatched(*this, &unlocksystem::RewardUser);
//   ads.showRewardedVideo(4);                               // a button
//
// The game never waits on a video: the outcome comes only through the handlers
// registered for "watched to the end", each called once per video watched to
// the end and never for one skipped or failed. Handlers run on the game thread
// at the start of a frame (step 3), under the failure model, and a registration
// ends with its registrant: a handler whose component has been destroyed is
// never called.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace tri {

enum class AdOutcome : uint8_t { Watched, Skipped, Failed };
const char* toString(AdOutcome o);

class AdService {
public:
    virtual ~AdService() = default;

    virtual void initialize(bool consent) = 0;
    virtual bool initialized() const = 0;
    // Asks for a rewarded video; the answer comes later, through the handlers.
    virtual void showRewardedVideo(int placement) = 0;

    // Registers a handler for videos watched to the end, for as long as `owner` lives.
    virtual void onRewardedVideoWatched(Component& owner, std::function<void()> handler) = 0;
    template <class T>
    void onRewardedVideoWatched(T& owner, void (T::*method)()) {
        onRewardedVideoWatched(static_cast<Component&>(owner), [&owner, method] { (owner.*method)(); });
    }
    // Ends every registration of `owner` at once.
    virtual void removeHandlers(const Component& owner) = 0;
    // Registrations whose owner still lives.
    virtual int handlerCount() const = 0;
};

}  // namespace tri
