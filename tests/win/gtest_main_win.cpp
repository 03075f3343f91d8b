#include <gtest/gtest.h>

// -municode wants a wide entry point.
int wmain(int argc, wchar_t** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
