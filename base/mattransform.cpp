// The float product of a matrix and a vector that the physics integrates with.
#include "base/types.h"

void Mat3f::Transform(const Mat3f* mat, const Vec3f* v, Vec3f* out) {
    const float(*m)[3] = mat->m;
    float x = m[0][0] * v->x + m[0][1] * v->y + m[0][2] * v->z;
    float y = m[1][0] * v->x + m[1][1] * v->y + m[1][2] * v->z;
    float z = m[2][0] * v->x + m[2][1] * v->y + m[2][2] * v->z;
    out->x = x;
    out->y = y;
    out->z = z;
}
