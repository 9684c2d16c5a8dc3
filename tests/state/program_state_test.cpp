// The settings of the program's state that windows show: the roll step and
// "Aspect Rate", and the signals the windows that show them follow.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/program_state.h"

namespace marlowen {
namespace {

// Checks the starting values of the program's state, then its two setters and its album list. The
// setters store a value and signal it only when the stored value really changes, so windows that
// follow the signals are not told twice. The list works directly on the state's own album, so an
// item added through one is read back from the other.
TEST(ProgramState, SettingsStartAsTheBookOpens)
{
    ProgramState state;
    EXPECT_EQ(state.RollStep, 5);
    EXPECT_FALSE(state.AspectRate);
    EXPECT_EQ(state.CurrentIndex, 0);
    EXPECT_EQ(state.albumList.ListIndex(), -1);
    EXPECT_EQ(state.albumList.ListCount(), 0);
}

TEST(ProgramState, TheRollStepStaysWithinOneToAHundredAndReportsEachChange)
{
    const struct {
        int from, set, expected;
        std::vector<int> reported;
    } cases[] = {
        {5, 6, 6, {6}},     {5, 5, 5, {}},        {5, 0, 1, {1}},     {5, -40, 1, {1}},
        {1, 0, 1, {}},      {5, 100, 100, {100}}, {5, 101, 100, {100}}, {100, 250, 100, {}},
        {42, 7, 7, {7}},
    };
    // The step is brought into range before it is compared. From 5, setting 101 stores and reports
    // 100; from 100, setting 250 gives 100 again and reports nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " set to " + std::to_string(c.set));
        ProgramState state;
        // Written straight to the field, before connecting, so the starting value is neither
        // limited nor reported.
        state.RollStep = static_cast<int16_t>(c.from);
        std::vector<int> reported;
        QObject::connect(&state, &ProgramState::RollStepChanged, [&reported](int step) { reported.push_back(step); });
        state.SetRollStep(c.set);
        EXPECT_EQ(state.RollStep, c.expected);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(ProgramState, AspectRateReportsEachChange)
{
    ProgramState state;
    std::vector<bool> reported;
    QObject::connect(&state, &ProgramState::AspectRateChanged, [&reported](bool keep) { reported.push_back(keep); });
    // The setting starts as false, so this call is silent, as is the second true below: four
    // calls, two reports.
    state.SetAspectRate(false);
    state.SetAspectRate(true);
    EXPECT_TRUE(state.AspectRate);
    state.SetAspectRate(true);
    state.SetAspectRate(false);
    EXPECT_FALSE(state.AspectRate);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST(ProgramState, TheAlbumListIsOverTheStatesAlbum)
{
    ProgramState state;
    ASSERT_TRUE(state.albumList.AddItem("a.jpg", "/p/"));
    EXPECT_EQ(state.album.names, (std::vector<std::string>{"a.jpg"}));
    EXPECT_EQ(state.album.FullPath(0), "/p/a.jpg");
}

}  // namespace
}  // namespace marlowen
