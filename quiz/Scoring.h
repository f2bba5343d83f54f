#pragma once

#include "platform/TColor.h"

namespace quiz {

// a * 100 div b, truncated toward zero.
int PercentOf(int a, int b);

// The school grade 2..5 for a percentage of right answers.
int gradeFor(int percent);

struct GradeColors {
    platform::TColor font;
    platform::TColor shadow;
};
// Green on lime for 4 and 5, maroon on red for 2 and 3.
GradeColors gradeColors(int grade);

} // namespace quiz
