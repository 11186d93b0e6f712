#pragma once
// The analytics service. The game only initialises it (the intro scene) and
// sends no events; the local service records the initialisation.
namespace tri {

class ServiceLog;

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void initialize() = 0;
    virtual bool initialized() const = 0;
};

class LocalAnalytics final : public Analytics {
public:
    explicit LocalAnalytics(ServiceLog& log) : log_(log) {}
    void initialize() override;
    bool initialized() const override { return initialized_; }

private:
    ServiceLog& log_;
    bool initialized_ = false;
};

}  // namespace tri
