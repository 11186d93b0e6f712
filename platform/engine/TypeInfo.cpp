/*
 * Looks up what a class declares about itself, keeps the process-wide table of such classes, and
 * converts JSON values to and from C++ field values. A class enters the table once, through add(),
 * and is then found by name; its own declarations are searched by name or by member pointer.
 * Setting a field runs the codec for its type, which stores a value or throws LoadError. Values
 * that name objects or templates go through the FieldContext passed in, so the codecs hold no
 * scene state.
 */
#include "platform/engine/TypeInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include <cxxabi.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace tri {

// The result is a reference, so a template without data needs a string that outlives the call.
const std::string& Template::name() const {
    static const std::string empty;
    return data_ ? data_->name : empty;
}

// Defined here because the header only forward-declares GameObject.
std::string FieldContext::pathOf(const GameObject& o) const { return o.path(); }

template <class V>
static const V* findByName(const std::vector<V>& v, std::string_view n) {
    // The first match in declaration order wins, so what inherit() copied in first hides a later
    // entry of the same name.
    for (auto& x : v)
        if (x.name == n) return &x;
    return nullptr;
}

const FieldInfo* TypeInfo::field(std::string_view n) const { return findByName(fields, n); }
const HandlerInfo* TypeInfo::handler(std::string_view n) const { return findByName(handlers, n); }
const MethodInfo* TypeInfo::method(std::string_view n) const { return findByName(methods, n); }
const SequenceInfo* TypeInfo::sequence(std::string_view n) const { return findByName(sequences, n); }

// A member declared under two names yields the entry declared first.
template <class V>
static const V* findByKey(const std::vector<V>& v, const MemberKey& k) {
    for (auto& x : v)
        if (x.key == k) return &x;
    return nullptr;
}

const MethodInfo* TypeInfo::method(const MemberKey& k) const { return findByKey(methods, k); }
const SequenceInfo* TypeInfo::sequence(const MemberKey& k) const { return findByKey(sequences, k); }

uint32_t detail::nextTypeIndex() {
    static std::atomic<uint32_t> next{0};
    // Relaxed order is enough: each caller needs a distinct number, not a view of other memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, so registrations during static initialisation work whichever source file
    // runs first.
    static TypeRegistry r;
    return r;
}

// The readable C++ name of a registered class.
static std::string cppNameOf(const TypeInfo& t) {
    if (!t.cppType) return "an unnamed class";
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter; the text is
    // copied into the returned string before that runs.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(t.cppType->name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : t.cppType->name();
}

void TypeRegistry::add(const TypeInfo& t) {
    const TypeInfo* held = find(t.name);
    // Identity is the address of the info, not its contents.
    if (held == &t) return;
    if (held)
        throw DuplicateTypeName("type name '" + t.name + "' is registered twice: by " + cppNameOf(*held) + " and by " +
                                cppNameOf(t));
    // Only the pointer is stored, so the info must outlive the registry's use of it.
    types_.push_back(&t);
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (auto* t : types_)
        if (t->name == name) return t;
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    auto v = types_;
    // Sorted by name because registration order follows static initialisation; the copy leaves the
    // table's own order alone.
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return v;
}

void FieldCodec<bool>::read(bool& v, const json& j, FieldContext&) {
    if (j.is_boolean())
        v = j.get<bool>();
    else if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 1)
        v = j.get<std::uint64_t>() == 1;
    else if (j.is_number_integer() && !j.is_number_unsigned() && j.get<std::int64_t>() == 0)
        v = false;
    else
        throw LoadError("expected true or false");
}

void FieldCodec<int>::read(int& v, const json& j, FieldContext&) {
    // Must come first: is_number_integer() is also true for unsigned numbers.
    if (j.is_number_unsigned()) {
        // Read as the unsigned number it is: taken as signed, 2^64 - 1 reads as -1.
        const std::uint64_t x = j.get<std::uint64_t>();
        if (x > static_cast<std::uint64_t>(INT32_MAX)) throw LoadError("integer out of range");
        v = static_cast<int>(x);
    } else if (j.is_number_integer()) {
        const std::int64_t x = j.get<std::int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) throw LoadError("integer out of range");
        v = static_cast<int>(x);
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() && std::abs(j.get<double>()) < 2e9) {
        v = static_cast<int>(j.get<double>());
    } else {
        throw LoadError("expected an integer");
    }
}

bool toFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Checked as a double, before narrowing: 1e39 fails here and leaves `out` untouched.
    if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

void FieldCodec<float>::read(float& v, const json& j, FieldContext&) {
    // Tested apart from toFloat() only to give a wrong type its own message.
    if (!j.is_number()) throw LoadError("expected a number");
    if (!toFloat(j, v)) throw LoadError("expected a number within float range");
}

void FieldCodec<double>::read(double& v, const json& j, FieldContext&) {
    if (!j.is_number()) throw LoadError("expected a number");
    v = j.get<double>();
}

void FieldCodec<std::string>::read(std::string& v, const json& j, FieldContext&) {
    if (!j.is_string()) throw LoadError("expected a string");
    v = j.get<std::string>();
}

void FieldCodec<glm::quat>::read(glm::quat& v, const json& j, FieldContext& c) {
    glm::vec3 e;
    FieldCodec<glm::vec3>::read(e, j, c);
    // Angles are not kept as written: -90 about y comes back from write() as 270.
    v = quatFromEuler(e);
}

json FieldCodec<glm::quat>::write(const glm::quat& v, const FieldContext& c) {
    return FieldCodec<glm::vec3>::write(eulerFromQuat(v), c);
}

void FieldCodec<Template>::read(Template& v, const json& j, FieldContext& c) {
    // Assigning a Template replaces its label too, so the field's label is saved here and put back
    // at the end.
    const char* label = v.label();
    if (j.is_null()) {
        v = Template();
    } else {
        if (!j.is_string()) throw LoadError("expected a template name");
        Template t = c.resolveTemplate(j.get<std::string>());
        if (!t.valid()) throw LoadError("no template or object named '" + j.get<std::string>() + "'");
        v = t;
    }
    v.setLabel(label);
}

json FieldCodec<Template>::write(const Template& v, const FieldContext&) {
    if (!v.valid()) return nullptr;
    return v.name();
}

GameObject* readObjectPath(const json& j, FieldContext& c) {
    // Null is a deliberate "no object"; a path that resolves to nothing throws instead.
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw LoadError("expected an object path or null");
    GameObject* o = c.resolveObject(j.get<std::string>());
    if (!o) throw LoadError("no object at path '" + j.get<std::string>() + "'");
    return o;
}

Component* firstComponentMatching(GameObject& o, const std::function<bool(Component*)>& pred) {
    // With several matches the first in the object's component order is returned; the object keeps
    // ownership.
    for (auto& c : o.components())
        if (pred(c.get())) return c.get();
    return nullptr;
}

}  // namespace tri
