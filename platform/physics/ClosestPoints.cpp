#include "platform/physics/ClosestPoints.h"

#include <algorithm>
#include <cmath>

namespace tri {

namespace {

using Kind = ShapeCore::Kind;

// Two points grown by their margins (a sphere against a sphere, or the nearest
// points of two cores), as Bullet's sphere test puts it.
ClosestPoints pointPoint(const btVector3& a, btScalar ma, const btVector3& b, btScalar mb) {
    ClosestPoints cp;
    const btVector3 diff = a - b;
    const btScalar len = diff.length();
    if (len > SIMD_EPSILON) cp.normal = diff / len;
    cp.distance = len - ma - mb;
    cp.onB = b + cp.normal * mb;
    cp.onA = cp.onB + cp.normal * cp.distance;
    return cp;
}

// A sphere against a box's core grown by its margin, step by step as Bullet's
// sphere-box test does it (the same numbers, so the same contacts): the
// nearest point of the core, or, for a centre inside it, the nearest face.
ClosestPoints sphereBox(const btVector3& centre, btScalar radius, const ShapeCore& box) {
    const btVector3& h = box.half;
    const btVector3 rel = box.pose.invXform(centre);
    btVector3 closest = rel;
    closest.setX(std::max(-h.x(), std::min(h.x(), closest.x())));
    closest.setY(std::max(-h.y(), std::min(h.y(), closest.y())));
    closest.setZ(std::max(-h.z(), std::min(h.z(), closest.z())));
    btVector3 normal = rel - closest;
    const btScalar dist2 = normal.length2();
    btScalar distance;
    if (dist2 <= SIMD_EPSILON) {
        // Inside the core: out through the nearest face, the faces taken in
        // Bullet's order (+x, -x, +y, -y, +z, -z) so that ties go the same way.
        btScalar minDist = h.x() - rel.x();
        closest.setX(h.x());
        normal.setValue(1, 0, 0);
        auto face = [&](int axis, btScalar side) {
            const btScalar d = h[axis] - side * rel[axis];
            if (d < minDist) {
                minDist = d;
                closest = rel;
                closest[axis] = side * h[axis];
                normal.setZero();
                normal[axis] = side;
            }
        };
        face(0, -1);
        face(1, 1);
        face(1, -1);
        face(2, 1);
        face(2, -1);
        distance = -minDist;
    } else {
        distance = std::sqrt(dist2);
        normal /= distance;
    }
    ClosestPoints cp;
    cp.distance = distance - (radius + box.margin);
    cp.onB = box.pose(closest + normal * box.margin);
    cp.normal = box.pose.getBasis() * normal;
    cp.onA = cp.onB + cp.normal * cp.distance;
    return cp;
}

btScalar excessSq(const btVector3& x, const btVector3& h) {
    btScalar s = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar e = std::abs(x[i]) - h[i];
        if (e > 0) s += e * e;
    }
    return s;
}

// The point of a segment nearest a box (local coordinates: the segment from P
// along D, t in 0..1). The squared distance is a quadratic in t between the
// places where the segment crosses a face's plane, and convex overall: each
// piece's minimum is found in closed form and the least one kept.
btScalar nearestOnSegmentToBox(const btVector3& P, const btVector3& D, const btVector3& h) {
    btScalar ts[8];
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (D[i] == 0) continue;
        for (const btScalar side : {-h[i], h[i]}) {
            const btScalar t = (side - P[i]) / D[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // at most eight: an insertion sort
        for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
    btScalar bestT = 0, best = excessSq(P, h);
    auto consider = [&](btScalar t) {
        const btScalar f = excessSq(P + D * t, h);
        if (f < best) best = f, bestT = t;
    };
    consider(1);
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar lo = ts[k], hi = ts[k + 1];
        if (!(hi > lo)) continue;
        const btScalar mid = (lo + hi) / 2;
        btScalar A = 0, B = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar x = P[i] + D[i] * mid;
            btScalar alpha, beta;
            if (x > h[i]) {
                alpha = P[i] - h[i];
                beta = D[i];
            } else if (x < -h[i]) {
                alpha = -h[i] - P[i];
                beta = -D[i];
            } else {
                continue;
            }
            A += beta * beta;
            B += 2 * alpha * beta;
        }
        if (A > 0) consider(std::clamp(-B / (2 * A), lo, hi));
        else consider(mid);
    }
    return bestT;
}

// The nearest points of two segments (p0..p1 and q0..q1): their parameters.
void nearestOnSegments(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1, btScalar& s,
                       btScalar& t) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    constexpr btScalar eps = SIMD_EPSILON;
    if (a <= eps && e <= eps) {
        s = t = 0;
        return;
    }
    if (a <= eps) {
        s = 0;
        t = std::clamp(f / e, btScalar(0), btScalar(1));
        return;
    }
    const btScalar c = d1.dot(r);
    if (e <= eps) {
        t = 0;
        s = std::clamp(-c / a, btScalar(0), btScalar(1));
        return;
    }
    const btScalar b = d1.dot(d2), denom = a * e - b * b;
    s = denom > 0 ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
    t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, btScalar(0), btScalar(1));
    } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
    }
}

btVector3 nearestOnSegment(const btVector3& p0, const btVector3& p1, const btVector3& x) {
    const btVector3 d = p1 - p0;
    const btScalar len2 = d.length2();
    if (len2 <= SIMD_EPSILON) return p0;
    return p0 + d * std::clamp((x - p0).dot(d) / len2, btScalar(0), btScalar(1));
}

ClosestPoints swapped(ClosestPoints cp) {
    std::swap(cp.onA, cp.onB);
    cp.normal = -cp.normal;
    return cp;
}

}  // namespace

bool coreOf(const btCollisionShape& shape, const btTransform& pose, ShapeCore& out) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out.kind = Kind::Point;
            out.p0 = out.p1 = pose.getOrigin();
            out.margin = static_cast<const btSphereShape&>(shape).getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            const btVector3 axis = pose.getBasis().getColumn(c.getUpAxis()) * c.getHalfHeight();
            out.kind = Kind::Segment;
            out.p0 = pose.getOrigin() - axis;
            out.p1 = pose.getOrigin() + axis;
            out.margin = c.getRadius();
            return true;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto& b = static_cast<const btBoxShape&>(shape);
            out.kind = Kind::Box;
            out.pose = pose;
            out.half = b.getHalfExtentsWithoutMargin();
            out.margin = b.getMargin();
            return true;
        }
        default:
            return false;
    }
}

bool closestPoints(const ShapeCore& a, const ShapeCore& b, ClosestPoints& out) {
    if (a.kind == Kind::Box && b.kind == Kind::Box) return false;
    if (b.kind == Kind::Box) {
        btVector3 centre = a.p0;
        if (a.kind == Kind::Segment) {
            const btVector3 P = b.pose.invXform(a.p0);
            const btVector3 D = b.pose.getBasis().transpose() * (a.p1 - a.p0);
            centre = a.p0 + (a.p1 - a.p0) * nearestOnSegmentToBox(P, D, b.half);
        }
        out = sphereBox(centre, a.margin, b);
        return true;
    }
    if (a.kind == Kind::Box) {
        if (!closestPoints(b, a, out)) return false;
        out = swapped(out);
        return true;
    }
    btVector3 x = a.p0, y = b.p0;
    if (a.kind == Kind::Segment && b.kind == Kind::Segment) {
        btScalar s, t;
        nearestOnSegments(a.p0, a.p1, b.p0, b.p1, s, t);
        x = a.p0 + (a.p1 - a.p0) * s;
        y = b.p0 + (b.p1 - b.p0) * t;
    } else if (a.kind == Kind::Segment) {
        x = nearestOnSegment(a.p0, a.p1, y);
    } else if (b.kind == Kind::Segment) {
        y = nearestOnSegment(b.p0, b.p1, x);
    }
    out = pointPoint(x, a.margin, y, b.margin);
    return true;
}

}  // namespace tri
