/*
 * Builds, combines and inverts the affine transforms used for placing objects. Points are column
 * vectors, so a matrix product applies its right-hand factor first, and the code that composes,
 * applies and inverts depends on that one convention.
 */
#include "platform/engine/Math.h"

namespace Engine {

Affine Affine::TRS(Vec3 pos, Vec3 e, Vec3 s) {
    const float cx = std::cos(e.x * kDeg2Rad), sx = std::sin(e.x * kDeg2Rad);
    const float cy = std::cos(e.y * kDeg2Rad), sy = std::sin(e.y * kDeg2Rad);
    const float cz = std::cos(e.z * kDeg2Rad), sz = std::sin(e.z * kDeg2Rad);
    const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    float rxz[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rxz[i][j] = rx[i][0] * rz[0][j] + rx[i][1] * rz[1][j] + rx[i][2] * rz[2][j];
        }
    }
    Affine a;
    const float sc[3] = {s.x, s.y, s.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float r = ry[i][0] * rxz[0][j] + ry[i][1] * rxz[1][j] + ry[i][2] * rxz[2][j];
            // Scaling column j scales along the object's own axis, before rotation. With scale (2,
            // 1, 1) and 90 degrees about z, the x axis (1, 0, 0) becomes (0, 2, 0).
            a.m[i][j] = r * sc[j];
        }
    }
    a.t = pos;
    return a;
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        }
    }
    // The inner translation passes through the outer transform. If this one scales by 2 and moves
    // x by 5, an inner x offset of 1 ends up at 2 * 1 + 5 = 7.
    r.t = Apply(o.t);
    return r;
}

Vec3 Affine::Apply(Vec3 p) const {
    return ApplyVector(p) + t;
}

Vec3 Affine::ApplyVector(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Affine Affine::Inverse() const {
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Affine r;
    if (std::fabs(det) < 1e-12f) {
        // A zero scale collapses the space; map everything onto the origin of this transform.
        r.t = -t;
        return r;
    }
    // From here on r.m is the transposed cofactor matrix divided by the determinant.
    const float id = 1.0f / det;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * id;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * id;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * id;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * id;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * id;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * id;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * id;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * id;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * id;
    // Solving p = M * q + t for q gives an offset of minus inverse(M) * t, so r.m must be complete
    // first. With scale 2 and t.x = 4 the offset is -2, and x = 6 maps back to 6 * 0.5 - 2 = 1.
    r.t = -r.ApplyVector(t);
    return r;
}

// For a matrix made by TRS these are the absolute scales: the sign is lost, so a scale of -2 comes
// back as 2.
Vec3 Affine::ColumnLengths() const {
    return {Vec3(m[0][0], m[1][0], m[2][0]).Length(), Vec3(m[0][1], m[1][1], m[2][1]).Length(),
            Vec3(m[0][2], m[1][2], m[2][2]).Length()};
}

}  // namespace Engine
