// The type registry: one type per name, and a second type asking for a taken
// name is refused at once, naming both classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "tests/platform/engine/EngineFixtures.h"

namespace tri::test {
namespace {

struct Crate {};
struct Barrel {};

TypeInfo infoFor(const char* name, const std::type_info& cpp) {
    TypeInfo t;
    t.name = name;
    t.cppType = &cpp;
    return t;
}

TEST(TypeRegistry, ASecondTypeUnderATakenNameIsRefusedNamingBoth) {
    TypeRegistry registry;
    const TypeInfo crate = infoFor("Box", typeid(Crate));
    const TypeInfo barrel = infoFor("Box", typeid(Barrel));
    const TypeInfo other = infoFor("Barrel", typeid(Barrel));
    registry.add(crate);
    registry.add(crate);  // the same type again is not a second one
    try {
        registry.add(barrel);
        ADD_FAILURE() << "a second type under 'Box' was accepted";
    } catch (const DuplicateTypeName& e) {
        EXPECT_THAT(e.what(), testing::AllOf(testing::HasSubstr("'Box'"),
                                             testing::HasSubstr("tri::test::(anonymous namespace)::Crate"),
                                             testing::HasSubstr("tri::test::(anonymous namespace)::Barrel")));
    }
    registry.add(other);
    EXPECT_EQ(registry.find("Box"), &crate);
    EXPECT_EQ(registry.find("Barrel"), &other);
    EXPECT_EQ(registry.all().size(), 2u);
}

// A class of another namespace under the name the test scripts' Recorder holds.
namespace impostor {
class Recorder : public Script {
    TRI_TYPE(Recorder)
};
}  // namespace impostor

TEST(TypeRegistryDeathTest, RegisteringASecondClassUnderATakenNameStopsTheProgramWithBothNamed) {
    ASSERT_NE(TypeRegistry::instance().find("Recorder"), nullptr);
    EXPECT_DEATH(typeOf<impostor::Recorder>(),
                 "type name 'Recorder' is registered twice: by tri::test::Recorder and by "
                 "tri::test::\\(anonymous namespace\\)::impostor::Recorder");
}

}  // namespace
}  // namespace tri::test
