// The three-dimensional walk's rows along y, compiled apart from the others.
// g++ takes the closures in each row for more visible than the subject
// they capture, which is hidden on purpose.
#pragma GCC diagnostic ignored "-Wattributes"
#include "vq_subject_3d.h"
#include "vq_walk_rows.h"

BRANTEL_COMPILE_ROWS(brantel::internal::Subject3D, 1);
