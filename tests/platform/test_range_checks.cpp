// The data exchange's range check of real numbers: a value that is not finite lies in no range.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// True when the check of the saving exchange took the value.
bool InRange(double value, double minVal, double maxVal) {
    CDataExchange dx(nullptr, TRUE);
    try {
        DDV_MinMaxDouble(&dx, value, minVal, maxVal);
        return true;
    } catch (CUserException* refused) {
        refused->Delete();
        return false;
    }
}

// A NaN compares false both ways, so "not below and not above" is no proof that it lies within.
TEST(RangeCheck, ARealThatIsNotFiniteLiesInNoRange) {
    const struct {
        const char* name;
        double value, minVal, maxVal;
        bool taken;
    } cases[] = {
        {"within", 0.5, -1, 1, true},
        {"on the ends", 1, -1, 1, true},
        {"above", 1.5, -1, 1, false},
        {"NaN", NAN, -1, 1, false},
        {"infinity", INFINITY, -1, 1, false},
        {"minus infinity", -INFINITY, -1, 1, false},
        {"NaN in the widest range", NAN, -HUGE_VAL, HUGE_VAL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InRange(c.value, c.minVal, c.maxVal), c.taken);
    }
}

}  // namespace
