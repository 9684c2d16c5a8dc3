// What the program's arguments ask for, read before the toolkit starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/start.h"

namespace marlowen {
namespace {

using Action = CommandLine::Action;
using Strings = std::vector<std::string>;

struct Case {
    Strings arguments;  // after the program's name
    Action action;
    Strings names;
    Strings toolkit;  // after the program's name
    std::string problem;
};

TEST(CommandLine, ReadsNamesOptionsAndTheToolkitsOptions)
{
    const std::vector<Case> cases = {
        {{}, Action::Run, {}, {}, ""},
        {{"trip.alb"}, Action::Run, {"trip.alb"}, {}, ""},
        {{"IMG_2041.heic", "second.alb"}, Action::Run, {"IMG_2041.heic", "second.alb"}, {}, ""},
        {{"--help"}, Action::Help, {}, {}, ""},
        {{"-h"}, Action::Help, {}, {}, ""},
        {{"--version"}, Action::Version, {}, {}, ""},
        {{"-v"}, Action::Version, {}, {}, ""},
        {{"trip.alb", "--version"}, Action::Version, {"trip.alb"}, {}, ""},
        {{"--version", "--help"}, Action::Version, {}, {}, ""},
        {{"-x"}, Action::WrongUsage, {}, {}, "unknown option -x"},
        {{"--frobnicate"}, Action::WrongUsage, {}, {}, "unknown option --frobnicate"},
        {{"trip.alb", "--frobnicate"}, Action::WrongUsage, {}, {}, "unknown option --frobnicate"},
        {{"--help", "-x"}, Action::WrongUsage, {}, {}, "unknown option -x"},
        {{"---"}, Action::WrongUsage, {}, {}, "unknown option ---"},
        // An option cannot start a line of its own on the terminal.
        {{"-x\nmarlowen: fake"}, Action::WrongUsage, {}, {}, "unknown option -x\\x0amarlowen: fake"},
        // After "--" every argument is a name, and "-" alone is one always.
        {{"--", "-holiday.alb"}, Action::Run, {"-holiday.alb"}, {}, ""},
        {{"--", "--help", "--"}, Action::Run, {"--help", "--"}, {}, ""},
        {{"-"}, Action::Run, {"-"}, {}, ""},
        {{"--", "-platform", "offscreen"}, Action::Run, {"-platform", "offscreen"}, {}, ""},
        // The toolkit's own options go to the toolkit, with their values.
        {{"-platform", "offscreen", "trip.alb"}, Action::Run, {"trip.alb"}, {"-platform", "offscreen"}, ""},
        {{"-style", "fusion", "-reverse", "-display", ":1", "a.png"},
         Action::Run,
         {"a.png"},
         {"-style", "fusion", "-reverse", "-display", ":1"},
         ""},
        {{"-style=fusion"}, Action::Run, {}, {"-style=fusion"}, ""},
        {{"-platform", "--help"}, Action::Run, {}, {"-platform", "--help"}, ""},
        {{"trip.alb", "-platform"}, Action::WrongUsage, {}, {}, "the option -platform needs a value"},
    };
    for (const Case& c : cases) {
        Strings arguments = {"/usr/bin/marlowen"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const CommandLine line = ReadCommandLine(arguments);
        EXPECT_EQ(static_cast<int>(line.action), static_cast<int>(c.action));
        EXPECT_EQ(line.problem, c.problem);
        if (c.action == Action::WrongUsage)
            continue;
        EXPECT_EQ(line.names, c.names);
        Strings toolkit = {"/usr/bin/marlowen"};
        toolkit.insert(toolkit.end(), c.toolkit.begin(), c.toolkit.end());
        EXPECT_EQ(line.toolkitArguments, toolkit);
    }
}

TEST(CommandLine, TheUsageNamesEveryOptionAndTheVersionIsTheProjects)
{
    const std::string usage = UsageText();
    EXPECT_EQ(usage.rfind("Usage: marlowen [OPTION...] [ALBUM | FOLDER | PICTURE]\n", 0), 0u) << usage;
    for (const char* text : {"--help", "--version", "-h,", "-v,", "  --  ", "marlowen -- -holiday.alb"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(VersionText(), std::string("marlowen ") + MARLOWEN_EXPECTED_VERSION + "\n");
}

}  // namespace
}  // namespace marlowen
