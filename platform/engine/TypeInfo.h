#pragma once
// Runtime type information for components and scripts: creation by class name,
// designer-set fields, button handlers, methods for repeating calls and timed
// sequences, each under the one name that scenes and diagnostics use. Each class declares them once:
//
//   class Genral : public tri::Script {
//       TRI_TYPE(Genral)
//   public:
//       tri::Ref<tri::GameObject> PausePanel;
//       static void describe(tri::Describe<Genral>& d) {
//           d.field("PausePanel", &Genral::PausePanel);
//           d.handler("Pausee", &Genral::Pausee);
//           d.sequence("Complete", &Genral::Complete);
//       }
//   };
//   TRI_REGISTER(Genral)   // in Genral.cpp
//
// From that one list the scene loader fills fields, widgets bind handlers by
// name, and scenarios and diagnostics read and set fields by name.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Ref.h"
#include "platform/engine/Sequence.h"
#include "platform/engine/Template.h"

namespace tri {

using json = nlohmann::json;
class Component;
class GameObject;

// Thrown by field codecs and the loader; the message names what is wrong.
class LoadError : public std::runtime_error {
public:
    explicit LoadError(const std::string& m) : std::runtime_error(m) {}
};

// How field values that name other things are resolved: object paths, templates.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    virtual GameObject* resolveObject(std::string_view path) = 0;  // nullptr if none
    virtual Template resolveTemplate(std::string_view name) = 0;   // invalid if none
    virtual std::string pathOf(const GameObject& o) const;
};

struct FieldInfo {
    std::string name;
    std::string kind;  // "int", "float", "bool", "string", "vec3", "ref", "list", ...
    std::function<void(Component&, const json&, FieldContext&)> set;
    std::function<json(const Component&, const FieldContext&)> get;
};

struct HandlerInfo {
    std::string name;
    std::string argKind;  // empty: no argument
    std::function<void(Component&, const json& arg, FieldContext&)> call;
};

// Identifies a member function by the bytes of its pointer, so that code names a
// declared method or sequence by its C++ member (`&Genral::Complete`) and the
// engine finds the declaration without a string.
struct MemberKey {
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};

    template <class F>
        requires std::is_member_function_pointer_v<F>
    static MemberKey of(F fn) {
        static_assert(sizeof(F) <= sizeof(bytes), "member function pointers wider than two words");
        MemberKey k;
        std::memcpy(k.bytes.data(), &fn, sizeof(F));
        return k;
    }
    bool operator==(const MemberKey&) const = default;
};

// A method callable later (repeating calls) or by name (scenarios).
struct MethodInfo {
    std::string name;
    std::string site;  // "call <name>": where a stop in it is counted
    MemberKey key;
    // Calls the member that `key` holds; a plain function, since repeating calls
    // may make thousands of calls a frame.
    void (*thunk)(Component&, const MemberKey&) = nullptr;
    void call(Component& c) const { thunk(c, key); }
};

// A timed sequence. `make` is empty for sequences that take arguments: those
// are started from code only.
struct SequenceInfo {
    std::string name;
    std::string site;  // "sequence <name>"
    MemberKey key;
    std::function<Sequence(Component&)> make;
};

struct TypeInfo {
    std::string name;
    const std::type_info* cppType = nullptr;  // the C++ class, for diagnostics
    bool isScript = false;
    // Registration number, dense from 0 in the order types are first named
    // (kNoTypeIndex for an info made by hand): component lookups keep per-type
    // answers by it.
    uint32_t index = kNoTypeIndex;
    static constexpr uint32_t kNoTypeIndex = UINT32_MAX;
    int executionOrder = 0;  // lower runs first; ties keep scene order
    // Which per-frame hooks the class overrides; only those are dispatched.
    bool hasFixedUpdate = false, hasUpdate = false, hasLateUpdate = false;
    // Whether the class overrides start: one that does not is only marked started.
    bool hasStart = true;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    std::vector<MethodInfo> methods;
    std::vector<SequenceInfo> sequences;

    const FieldInfo* field(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    const SequenceInfo* sequence(std::string_view n) const;
    const MethodInfo* method(const MemberKey& k) const;
    const SequenceInfo* sequence(const MemberKey& k) const;
};

// Thrown when a second type asks for a name already registered.
class DuplicateTypeName : public std::logic_error {
public:
    explicit DuplicateTypeName(const std::string& m) : std::logic_error(m) {}
};

// All registered types by name. A name stands for one type: scenes, scenarios
// and diagnostics create and find types by it, so two classes under one name
// would make which one a scene gets depend on the order of static
// initialisation.
class TypeRegistry {
public:
    static TypeRegistry& instance();
    // Registers `t` under its name; adding the same info again is harmless.
    // Throws DuplicateTypeName, naming both classes, when another type holds
    // the name.
    void add(const TypeInfo& t);
    const TypeInfo* find(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::vector<const TypeInfo*> types_;
};

// A JSON number as a float. False when it is not a finite number within float's
// range (converting a double beyond that range is undefined behaviour).
bool toFloat(const json& j, float& out);

// ---- field codecs: json <-> C++ field types ---------------------------------

template <class M, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static constexpr const char* kind = "bool";
    static void read(bool& v, const json& j, FieldContext&);
    static json write(const bool& v, const FieldContext&) { return v; }
};
template <>
struct FieldCodec<int> {
    static constexpr const char* kind = "int";
    static void read(int& v, const json& j, FieldContext&);
    static json write(const int& v, const FieldContext&) { return v; }
};
template <>
struct FieldCodec<float> {
    static constexpr const char* kind = "float";
    static void read(float& v, const json& j, FieldContext&);
    static json write(const float& v, const FieldContext&) { return v; }
};
template <>
struct FieldCodec<double> {
    static constexpr const char* kind = "float";
    static void read(double& v, const json& j, FieldContext&);
    static json write(const double& v, const FieldContext&) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static constexpr const char* kind = "string";
    static void read(std::string& v, const json& j, FieldContext&);
    static json write(const std::string& v, const FieldContext&) { return v; }
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kind = "int";
    static void read(E& v, const json& j, FieldContext& c) {
        int i = 0;
        FieldCodec<int>::read(i, j, c);
        v = static_cast<E>(i);
    }
    static json write(const E& v, const FieldContext&) { return static_cast<int>(v); }
};
template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static constexpr const char* kind = N == 2 ? "vec2" : N == 3 ? "vec3" : "vec4";
    static void read(glm::vec<N, float, glm::defaultp>& v, const json& j, FieldContext&) {
        if (!j.is_array() || j.size() != N) throw LoadError("expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) throw LoadError("expected an array of " + std::to_string(N) + " numbers");
            if (!toFloat(j[i], v[i])) throw LoadError("expected numbers within float range");
        }
    }
    static json write(const glm::vec<N, float, glm::defaultp>& v, const FieldContext&) {
        json a = json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};
template <>
struct FieldCodec<glm::quat> {  // written as Euler angles in degrees
    static constexpr const char* kind = "rotation";
    static void read(glm::quat& v, const json& j, FieldContext&);
    static json write(const glm::quat& v, const FieldContext&);
};
template <>
struct FieldCodec<Template> {
    static constexpr const char* kind = "template";
    static void read(Template& v, const json& j, FieldContext& c);
    static json write(const Template& v, const FieldContext&);
};

GameObject* readObjectPath(const json& j, FieldContext& c);  // null json -> nullptr
Component* firstComponentMatching(GameObject& o, const std::function<bool(Component*)>& pred);

template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kind = "ref";
    static void read(Ref<T>& v, const json& j, FieldContext& c) {
        const char* label = v.label();
        GameObject* o = readObjectPath(j, c);
        if (!o) {
            v = Ref<T>();
        } else if constexpr (std::is_same_v<T, GameObject>) {
            v = Ref<T>(o);
        } else {
            auto* comp = firstComponentMatching(*o, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
            if (!comp) throw LoadError("object '" + j.get<std::string>() + "' has no component of the referenced type");
            v = Ref<T>(dynamic_cast<T*>(comp));
        }
        v.setLabel(label);
    }
    static json write(const Ref<T>& v, const FieldContext& c) {
        T* p = v.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            return c.pathOf(*p);
        else
            return c.pathOf(p->gameObject());
    }
};

template <class T>
struct FieldCodec<List<T>> {
    static constexpr const char* kind = "list";
    static void read(List<T>& v, const json& j, FieldContext& c) {
        if (!j.is_array()) throw LoadError("expected a list");
        const char* label = v.label();
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if constexpr (requires(T& t) { t.setLabel(label); }) v[i].setLabel(label);
            try {
                FieldCodec<T>::read(v[i], j[i], c);
            } catch (const LoadError& e) {
                throw LoadError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        v.setLabel(label);
    }
    static json write(const List<T>& v, const FieldContext& c) {
        json a = json::array();
        for (const T& x : v) a.push_back(FieldCodec<T>::write(x, c));
        return a;
    }
};

// ---- the declaration API ------------------------------------------------------

template <class T>
class Describe {
public:
    explicit Describe(TypeInfo& info) : info_(info) {}

    template <class M>
    Describe& field(const char* name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = FieldCodec<M>::kind;
        f.set = [member](Component& c, const json& j, FieldContext& ctx) {
            FieldCodec<M>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.get = [member](const Component& c, const FieldContext& ctx) {
            return FieldCodec<M>::write(static_cast<const T&>(c).*member, ctx);
        };
        info_.fields.push_back(std::move(f));
        labels_.push_back({name, member});
        return *this;
    }
    Describe& handler(const char* name, void (T::*fn)()) {
        info_.handlers.push_back({name, "", [fn](Component& c, const json&, FieldContext&) { (static_cast<T&>(c).*fn)(); }});
        return method(name, fn);
    }
    template <class A>
    Describe& handler(const char* name, void (T::*fn)(A)) {
        using V = std::remove_cvref_t<A>;
        info_.handlers.push_back({name, FieldCodec<V>::kind, [fn](Component& c, const json& arg, FieldContext& ctx) {
                                      V v{};
                                      FieldCodec<V>::read(v, arg, ctx);
                                      (static_cast<T&>(c).*fn)(v);
                                  }});
        return *this;
    }
    // A method for repeating calls (`invoke(&T::fn, ...)`) and scenarios; `name`
    // is how scenes, scenarios and diagnostics call it.
    Describe& method(const char* name, void (T::*fn)()) {
        info_.methods.push_back({name, std::string("call ") + name, MemberKey::of(fn), [](Component& c, const MemberKey& k) {
                                     void (T::*member)();
                                     std::memcpy(&member, k.bytes.data(), sizeof member);
                                     (static_cast<T&>(c).*member)();
                                 }});
        return *this;
    }
    // A timed sequence (`startSequence(&T::fn, args...)`); `name` is how scene
    // data starts it and how diagnostics name it.
    template <class... P>
    Describe& sequence(const char* name, Sequence (T::*fn)(P...)) {
        SequenceInfo s{name, std::string("sequence ") + name, MemberKey::of(fn), nullptr};
        if constexpr (sizeof...(P) == 0) s.make = [fn](Component& c) { return (static_cast<T&>(c).*fn)(); };
        info_.sequences.push_back(std::move(s));
        return *this;
    }
    Describe& order(int executionOrder) {
        info_.executionOrder = executionOrder;
        return *this;
    }
    // Copy the declarations of a base class.
    template <class B>
    Describe& inherit() {
        Describe<B> b(info_);
        B::describe(b);
        return *this;
    }

    // Gives every Ref/List field of a fresh instance its field name as a label,
    // so a missing reference names the field it came from.
    void label(T& obj) const {
        for (auto& l : labels_) l.apply(obj);
    }

private:
    struct Label {
        const char* name;
        std::function<void(T&)> apply;
        template <class M>
        Label(const char* n, M T::*m) : name(n) {
            if constexpr (requires(M& x) { x.setLabel(n); })
                apply = [m, n](T& o) { (o.*m).setLabel(n); };
            else
                apply = [](T&) {};
        }
    };
    TypeInfo& info_;
    std::vector<Label> labels_;
};

template <class T>
const TypeInfo& typeOf();

namespace detail {
// The next registration number (TypeInfo::index).
uint32_t nextTypeIndex();

template <class T>
struct TypeHolder {
    static TypeInfo& info() {
        static TypeInfo* i = [] {
            auto* t = new TypeInfo;
            t->name = std::string(T::staticTypeName());
            t->cppType = &typeid(T);
            t->isScript = T::kIsScript;
            t->index = nextTypeIndex();
            t->hasStart = !std::is_same_v<decltype(&T::start), void (Component::*)()>;
            if constexpr (T::kIsScript) {
                // &T::update names Script::update unless T (or a base between) overrides it.
                using Base = typename T::ScriptBase;
                t->hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Base::*)()>;
                t->hasUpdate = !std::is_same_v<decltype(&T::update), void (Base::*)()>;
                t->hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Base::*)()>;
            }
            auto* d = new Describe<T>(*t);  // lives for the program
            T::describe(*d);
            t->create = [d]() -> std::unique_ptr<Component> {
                auto p = std::make_unique<T>();
                d->label(*p);
                return p;
            };
            try {
                TypeRegistry::instance().add(*t);
            } catch (const DuplicateTypeName& e) {
                // Registration runs during static initialisation, where an
                // exception would end the program without a word: say why first.
                std::fprintf(stderr, "fatal: %s\n", e.what());
                std::abort();
            }
            return t;
        }();
        return *i;
    }
};
}  // namespace detail

template <class T>
const TypeInfo& typeOf() {
    return detail::TypeHolder<T>::info();
}

}  // namespace tri

// Inside the class body: gives the class its registered name.
#define TRI_TYPE(T)                                                          \
public:                                                                      \
    static constexpr std::string_view staticTypeName() { return #T; }       \
    template <class>                                                         \
    friend struct ::tri::detail::TypeHolder;                                 \
                                                                             \
private:

// In the class's .cpp: registers the class at program start.
#define TRI_REGISTER(T) \
    [[maybe_unused]] static const ::tri::TypeInfo& tri_registered_##T = ::tri::typeOf<T>();
