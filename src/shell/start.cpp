#include "shell/start.h"

#include <QTimer>
#include <array>
#include <string_view>

#include "book/folder_book.h"
#include "book/form1.h"
#include "shell/kept_album_offer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifndef MARLOWEN_VERSION
#error "MARLOWEN_VERSION must give the program's version (MARLOWEN_SHELL_DEFINITIONS)"
#endif

namespace marlowen {

namespace {

// The toolkit's own options, which it reads and takes away from the
// arguments: those that take the next argument as their value, and those
// that stand alone. Written with one dash, as the toolkit documents them.
constexpr std::array<std::string_view, 12> kToolkitOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle", "-session", "-style", "-stylesheet", "-display", "-geometry"};
constexpr std::array<std::string_view, 4> kToolkitFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb"};
// Options the toolkit also takes as "-style=fusion".
constexpr std::array<std::string_view, 3> kToolkitOptionsWithEquals = {"-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N>
bool IsOneOf(std::string_view arg, const std::array<std::string_view, N>& options)
{
    for (const std::string_view option : options) {
        if (arg == option)
            return true;
    }
    return false;
}

template <std::size_t N>
bool StartsWithOneOf(std::string_view arg, const std::array<std::string_view, N>& options)
{
    for (const std::string_view option : options) {
        if (arg.starts_with(option))
            return true;
    }
    return false;
}

CommandLine WrongUsage(std::string problem)
{
    CommandLine line;
    line.action = CommandLine::Action::WrongUsage;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (arguments.empty()) {
        line.toolkitArguments.push_back("marlowen");
        return line;
    }
    line.toolkitArguments.push_back(arguments.front());
    bool namesOnly = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (namesOnly || arg.size() < 2 || arg[0] != '-') {
            line.names.push_back(arg);
        } else if (arg == "--") {
            namesOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            // The first of --help and --version answers.
            if (line.action == CommandLine::Action::Run)
                line.action = CommandLine::Action::Help;
        } else if (arg == "--version" || arg == "-v") {
            if (line.action == CommandLine::Action::Run)
                line.action = CommandLine::Action::Version;
        } else if (IsOneOf(arg, kToolkitOptionsWithValue)) {
            if (i + 1 >= arguments.size())
                return WrongUsage("the option " + ShownOnOneLine(arg) + " needs a value");
            line.toolkitArguments.push_back(arg);
            line.toolkitArguments.push_back(arguments[++i]);
        } else if (IsOneOf(arg, kToolkitFlags) || StartsWithOneOf(arg, kToolkitOptionsWithEquals)) {
            line.toolkitArguments.push_back(arg);
        } else {
            return WrongUsage("unknown option " + ShownOnOneLine(arg));
        }
    }
    return line;
}

std::string UsageText()
{
    return "Usage: marlowen [OPTION...] [ALBUM | FOLDER | PICTURE]\n"
           "Shows a photo album as an open book on the desktop.\n"
           "\n"
           "  ALBUM     an album file (.alb) to open\n"
           "  FOLDER    a folder to open as a book of its pictures, and of those of\n"
           "            the folders below it\n"
           "  PICTURE   a picture to show in the book of its folder's pictures\n"
           "Without a name, the album last opened or saved opens. Only the first\n"
           "name is read. A name that cannot be opened is told on standard error,\n"
           "and the book opens without an album.\n"
           "\n"
           "  -h, --help     print this help and end\n"
           "  -v, --version  print the version and end\n"
           "  --             the next arguments are names, even when they start\n"
           "                 with '-': marlowen -- -holiday.alb\n"
           "The toolkit's own options (-platform, -style, -display, ...) are passed\n"
           "to it.\n";
}

std::string VersionText()
{
    return std::string("marlowen ") + MARLOWEN_VERSION + "\n";
}

void GiveBigBuffersBack()
{
#if defined(__GLIBC__)
    // A fixed threshold: blocks of a megabyte or more (a page of the book
    // is a tenth of that) are mapped on their own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A fixed threshold also fixes the heaps' trimming at its smallest, and
    // the many smaller blocks a click on a page makes (the viewer window,
    // its controls, its paint) would then come from memory just given back
    // and touched afresh: a click took twice as long. Each heap keeps this
    // much at its top instead.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

std::unique_ptr<frmSplash> OpenSplash(Form1& book, std::function<void()> endProgram)
{
    // The splash shows itself as it is made, before any decoding starts, so
    // that it comes as soon as it did; the pages decode while it shows.
    // Once the book has started, an album a last run left unsaved is
    // offered back.
    auto splash = std::make_unique<frmSplash>(
        [&book] {
            book.show();
            QTimer::singleShot(0, &book, [&book] { OfferKeptAlbum(book); });
        },
        std::move(endProgram));
    book.PrepareStartSpread();
    return splash;
}

}  // namespace marlowen
