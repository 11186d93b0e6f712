// Reading the one switch of a Bullet body that has no getter.
#include "platform/physics/IntegrationMemo.h"

namespace tri {

namespace {

// btRigidBody keeps whether its additional damping is on in a private member
// without a getter (it is set only when the body is made). The names in an
// explicit instantiation are not access-checked, so the instantiation below
// may name the member, and hands its pointer to this friend.
bool btRigidBody::*additionalDampingMember();

template <bool btRigidBody::*Member>
struct AdditionalDamping {
    friend bool btRigidBody::*additionalDampingMember() { return Member; }
};
template struct AdditionalDamping<&btRigidBody::m_additionalDamping>;

}  // namespace

bool DampingMemo::suits(const btRigidBody& b) { return !(b.*additionalDampingMember()); }

}  // namespace tri
