#include <gtest/gtest.h>

#include <string.h>
#include <wchar.h>

#include <string>

#include "oracle/history.h"
#include "oracle/roll.h"
#include "support/recording_platform.h"

namespace {

class History : public ::testing::Test {
protected:
    void SetUp() override { ResetOracleForTest(); }

    // A finished roll of `face` with `question` captured.
    void Finish(int face, const std::wstring& question) {
        // The question must fit rollQuestion with its terminator; the longest used here is 240
        // characters.
        oracleState.face = face;
        wcscpy(rollQuestion, question.c_str());
        PushHistory();
    }

    std::wstring BoxText() const {
        // Searched from the newest call backwards, because each push sets the whole text again and
        // only the last one is current.
        for (auto it = recordingPlatform.calls.rbegin(); it != recordingPlatform.calls.rend(); ++it) {
            if (it->op == OP_SET_WINDOW_TEXT && it->window == UI_HISTORY_EDIT) return it->text;
        }
        return L"(never set)";
    }
};

}  // namespace

TEST_F(History, LineFormats) {
    struct Case {
        int face;
        std::wstring question;
        std::wstring line;
    };
    const std::wstring q240(240, L'q');
    // Faces count from 0 but lines from 1, so face 16 prints 17. Only an empty question gets the
    // placeholder wording: three spaces stay as typed. The percent cases prove the question is
    // never read as a format.
    const Case cases[] = {
        {0, L"", L"1 - No, and...   |   An unspoken question"},
        {16, L"Does the guard wake?", L"17 - Yes, and...   |   Does the guard wake?"},
        {8, L"x", L"9 - Maybe, but...   |   x"},
        {19, L"   ", L"20 - Yes, and...   |      "},
        {4, L"%s %n %d", L"5 - No   |   %s %n %d"},
        {12, L"%ls%ls%ls%ls%ls", L"13 - Yes   |   %ls%ls%ls%ls%ls"},
        {8, q240, L"9 - Maybe, but...   |   " + q240},
    };
    for (const Case& c : cases) {
        // Needed per case, since both counts below expect exactly one push.
        ResetOracleForTest();
        Finish(c.face, c.question);
        EXPECT_EQ(c.line, rollHistory.entries[0]) << c.face;
        // The first push replaces the placeholder, in one update of the box.
        EXPECT_EQ(1, recordingPlatform.Count(OP_SET_WINDOW_TEXT));
        EXPECT_EQ(c.line + L"\r\n", BoxText());
        EXPECT_EQ(1, rollHistory.count);
    }
    // The longest real line (face 9 carries the longest label) is 264 characters.
    EXPECT_EQ(264u, wcslen(rollHistory.entries[0]));
}

TEST_F(History, KeepsTwentyNewestFirst) {
    ASSERT_EQ(20, HISTORY_CAPACITY) << "the history keeps the latest twenty rolls";
    for (int roll = 1; roll <= 21; ++roll) {
        Finish(roll % 20, L"roll " + std::to_wstring(roll));
        EXPECT_EQ(roll < 20 ? roll : 20, rollHistory.count);
    }
    std::wstring expected;
    for (int roll = 21; roll >= 2; --roll) {
        expected += rollHistory.entries[21 - roll];
        expected += L"\r\n";
        EXPECT_NE(std::wstring::npos,
                  std::wstring(rollHistory.entries[21 - roll]).find(L"|   roll " + std::to_wstring(roll)))
            << roll;
    }
    EXPECT_EQ(expected, BoxText());
    EXPECT_EQ(std::wstring::npos, BoxText().find(L"roll 1\r\n")) << "the first roll dropped off";
    EXPECT_EQ(L"2 - No   |   roll 21", std::wstring(rollHistory.entries[0]));
    EXPECT_EQ(L"3 - No   |   roll 2", std::wstring(rollHistory.entries[19]));
}

// Twenty of the longest lines still fit the joined buffer, each whole.
TEST_F(History, LongestTextFitsWhole) {
    const std::wstring q(240, L'w');
    for (int i = 0; i < HISTORY_CAPACITY + 5; ++i) Finish(8, q);
    const std::wstring text = BoxText();
    EXPECT_EQ((size_t)HISTORY_CAPACITY * (264 + 2), text.size());
    EXPECT_EQ(L"\r\n", text.substr(text.size() - 2));
}
