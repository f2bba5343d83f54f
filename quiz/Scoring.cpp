#include "quiz/Scoring.h"

#include "platform/Errors.h"

#include <cstdint>

namespace quiz {

int PercentOf(int a, int b) {
    if (b == 0)
        throw platform::Exception(QStringLiteral("Division by zero"));
    // The product wraps like the program's 32-bit arithmetic; the quotient truncates toward 0.
    const auto product = std::int32_t(std::uint32_t(a) * 100u);
    return int(std::int64_t(product) / b);
}

int gradeFor(int percent) {
    if (percent >= 90)
        return 5;
    if (percent >= 70)
        return 4;
    if (percent >= 50)
        return 3;
    return 2;
}

GradeColors gradeColors(int grade) {
    if (grade >= 4)
        return {platform::clGreen, platform::clLime};
    return {platform::clMaroon, platform::clRed};
}

} // namespace quiz
