#pragma once
// The hosts framed on one object (internal to the physics world). Nearly
// every object has exactly one (its collider's, or its body's), which is kept
// in place: the flush that syncs a street of movers reaches each host through
// the object's entry alone, with no array of its own to bring into the cache.
// More than one (a body with a riding trigger, several static colliders) go to
// an array on the heap, in the order they were added.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tri {

struct Host;

class HostList {
public:
    HostList() = default;
    HostList(const HostList& o) {
        for (Host* h : o) push_back(h);
    }
    HostList(HostList&& o) noexcept { take(o); }
    HostList& operator=(const HostList& o) {
        if (this != &o) {
            size_ = 0;
            for (Host* h : o) push_back(h);
        }
        return *this;
    }
    HostList& operator=(HostList&& o) noexcept {
        if (this != &o) {
            freeHeap();
            take(o);
        }
        return *this;
    }
    ~HostList() { freeHeap(); }

    Host** data() { return cap_ > 1 ? heap_ : &one_; }
    Host* const* data() const { return cap_ > 1 ? heap_ : &one_; }
    Host** begin() { return data(); }
    Host** end() { return data() + size_; }
    Host* const* begin() const { return data(); }
    Host* const* end() const { return data() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Host* front() const { return data()[0]; }
    Host* operator[](size_t i) const { return data()[i]; }

    void push_back(Host* h) {
        if (size_ == cap_) grow();
        data()[size_++] = h;
    }
    // Takes out every entry of `h`; the others keep their order.
    void remove(const Host* h) {
        Host** d = data();
        size_ = static_cast<uint32_t>(std::remove(d, d + size_, h) - d);
    }

private:
    void grow() {
        const uint32_t cap = cap_ * 2;
        Host** p = new Host*[cap];
        std::copy(data(), data() + size_, p);
        freeHeap();
        heap_ = p;
        cap_ = cap;
    }
    void freeHeap() {
        if (cap_ > 1) delete[] heap_;
        cap_ = 1;
        one_ = nullptr;
    }
    void take(HostList& o) {
        size_ = o.size_;
        cap_ = o.cap_;
        if (cap_ > 1)
            heap_ = o.heap_;
        else
            one_ = o.one_;
        o.cap_ = 1;
        o.size_ = 0;
        o.one_ = nullptr;
    }

    union {
        Host* one_ = nullptr;  // the one host, while there is room for only one
        Host** heap_;          // the array, once there was more than one
    };
    uint32_t size_ = 0;
    uint32_t cap_ = 1;
};

}  // namespace tri
