// The self-test's steps, in the order they run: each takes the panel through one transfer
// path and says what the glass should show afterwards.
#pragma once

namespace epd_selftest {

struct Step {
    const char *name;      // the path: which set-up and which transfer
    const char *look_for;  // what the glass shows when all is well, and what a fault looks
                           //   like (lines after the first start with two spaces)
    void (*action)(void);
};

extern const Step kSteps[];
extern const int kStepCount;

}  // namespace epd_selftest
