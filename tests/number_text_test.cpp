// The display text of numbers: sign column, 7 significant digits, plain,
// fraction and exponent forms.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "media/display/screen.h"
#include "media/service_error.h"

namespace {

struct Case {
    float value;
    const char* text;
};

TEST(NumberText, FormsOfTheDisplayText) {
    const Case cases[] = {
        // whole numbers: blank or minus, digits, no point
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {1.0f, " 1"},
        {-3.0f, "-3"},
        {12.0f, " 12"},
        {53.0f, " 53"},
        {1000.0f, " 1000"},
        {1234567.0f, " 1234567"},
        {-32768.0f, "-32768"},
        // fractions: no zero before the point, zeros after it as needed
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {2.5f, " 2.5"},
        {0.1f, " .1"},
        {0.001f, " .001"},
        {123456.7f, " 123456.7"},
        {3.14159265f, " 3.141593"},
        {0.0001234f, " .0001234"},
        // more than 7 places after the point, or beyond 7 digits: exponent form
        {1e7f, " 1E+7"},
        {-1e7f, "-1E+7"},
        {12345678.0f, " 1.234568E+7"},
        {0.00001234f, " 1.234E-5"},
        {1e-8f, " 1E-8"},
        {1e20f, " 1E+20"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        // an exact tie at the 8th digit goes to the even 7th digit
        {1234567.5f, " 1234568"},
        {1234568.5f, " 1234568"},
        {0.99999994f, " .9999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::numberText(c.value), c.text) << "value " << c.value;
    }
}

TEST(NumberText, InfiniteOrUndefinedIsOverflow) {
    for (const float value : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()}) {
        try {
            media::numberText(value);
            ADD_FAILURE() << "no error for " << value;
        } catch (const media::ServiceError& e) {
            EXPECT_EQ(e.number, 6);
        }
    }
}

}  // namespace
