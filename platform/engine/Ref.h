#pragma once
// Checked references and checked lists: the engine's failure model.
//
// A designer reference that is unset, points at a destroyed object, or a list
// index past the end throws MissingReference. The engine catches it at the
// boundary of the hook, handler or sequence step that is running, counts the
// stop per site and carries on with the next hook. Scripts therefore never
// test references before using them.
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/SlotPool.h"

namespace tri {

// Thrown by a checked reference or list; caught by the engine at hook boundaries.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

// Base of every engine object that designer references may point at (scene
// objects and components). Each gets a slot in a process-wide table; the slot's
// generation changes when the object dies, so stale references read as missing
// without owning anything.
class Tracked {
public:
    Tracked();
    virtual ~Tracked();
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    uint32_t trackSlot() const { return slot_; }
    uint32_t trackGen() const { return gen_; }
    // Inline: every checked reference asks it, thousands of times a frame.
    // No table yet means no object was ever tracked, so nothing is live.
    static bool isLive(uint32_t slot, uint32_t gen) {
        const SlotPool<>* t = table_;
        return t && t->isLive(slot, gen);
    }

private:
    // One slot per live tracked object; the slot's generation changes when the
    // object dies. Single game thread. Made by the first tracked object and
    // never freed: objects that die during static destruction still find it.
    static inline SlotPool<>* table_ = nullptr;
    static SlotPool<>& table();

    uint32_t slot_;
    uint32_t gen_;
};

[[noreturn]] void throwMissing(const char* what, const char* typeName);

// A weak, checked reference to a scene object or component. Reads as missing
// once the target is destroyed. `label` names the designer field for diagnostics;
// it stays with the field through assignments.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    Ref(T& p) { reset(&p); }
    template <class U>
        requires std::derived_from<U, T>
    Ref(const Ref<U>& o) : label_(o.label()) { reset(o.get()); }
    Ref(const Ref&) = default;

    // Assigning changes the target, never the label: a designer field keeps
    // naming itself in diagnostics whatever a script stores in it. A Ref
    // without a label takes the one of the Ref it copies.
    Ref& operator=(const Ref& o) {
        p_ = o.p_;
        slot_ = o.slot_;
        gen_ = o.gen_;
        if (!label_) label_ = o.label_;
        return *this;
    }

    void reset(T* p) {
        p_ = p;
        if (p) {
            slot_ = p->trackSlot();
            gen_ = p->trackGen();
        }
    }
    bool alive() const { return p_ && Tracked::isLive(slot_, gen_); }
    explicit operator bool() const { return alive(); }
    T* get() const { return alive() ? p_ : nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    T& checked() const {
        if (!alive()) throwMissing(label_, "object");
        return *p_;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    // Whether the two name the same life of the same object, alive or not: a
    // cache keyed on what a designer field names compares with this.
    bool sameTarget(const Ref& o) const { return p_ == o.p_ && slot_ == o.slot_ && gen_ == o.gen_; }
    bool operator==(const T* o) const { return get() == o; }

    const char* label() const { return label_; }
    void setLabel(const char* l) { label_ = l; }

private:
    T* p_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
    const char* label_ = nullptr;
};

[[noreturn]] void throwIndex(long long index, size_t size, const char* label);

// A designer list whose element access is checked: an index past the end (or
// negative) throws MissingReference instead of reading memory it does not own.
template <class T>
class List : public std::vector<T> {
public:
    using std::vector<T>::vector;
    template <std::integral I>
    T& operator[](I i) {
        if (i < 0 || static_cast<size_t>(i) >= this->size()) throwIndex(static_cast<long long>(i), this->size(), label_);
        return std::vector<T>::operator[](static_cast<size_t>(i));
    }
    template <std::integral I>
    const T& operator[](I i) const {
        if (i < 0 || static_cast<size_t>(i) >= this->size()) throwIndex(static_cast<long long>(i), this->size(), label_);
        return std::vector<T>::operator[](static_cast<size_t>(i));
    }
    int count() const { return static_cast<int>(this->size()); }
    void setLabel(const char* l) { label_ = l; }
    const char* label() const { return label_; }

private:
    const char* label_ = nullptr;
};

}  // namespace tri
