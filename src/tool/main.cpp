// marlowen-tool: the headless companion of Marlowen. Messages go to stderr,
// results to stdout; exit 0 on success, 1 on a failure explained in one
// line, 2 on wrong usage.

#include <QGuiApplication>
#include <iostream>
#include <string>
#include <vector>

#include "tool/verbs.h"

namespace {

constexpr const char* kUsage =
    "usage: marlowen-tool VERB ...\n"
    "  list ALBUM                         print each entry's full path\n"
    "  create ALBUM FILE|FOLDER...        build an album of the complete files, a folder's\n"
    "                                     as the folder scanner finds them\n"
    "  scan ALBUM ROOT [--types bmp,jpg,gif,...] [--min-kb B,J,G,...] [--append]\n"
    "                                     fill an album as the folder scanner does;\n"
    "                                     --types jpeg,png,webp,heic,avif for the others\n"
    "  check FILE...                      say whether each file is complete, or of a\n"
    "                                     format no album takes (unsupported)\n"
    "  relink ALBUM OLD-FOLDER NEW-FOLDER point the entries of a moved folder at its\n"
    "                                     new place\n"
    "  spread ALBUM INDEX OUT.png [--aspect] [--page WxH]\n"
    "                                     render the spread whose right page is INDEX\n"
    "  frames GIF OUTDIR                  write every composed frame of a GIF\n";

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    using namespace marlowen::tool;

    if (verb == "list")
        return VerbList(args, std::cout, std::cerr);
    if (verb == "create")
        return VerbCreate(args, std::cout, std::cerr);
    if (verb == "check")
        return VerbCheck(args, std::cout, std::cerr);
    if (verb == "relink")
        return VerbRelink(args, std::cout, std::cerr);
    if (verb == "scan")
        return VerbScan(args, std::cout, std::cerr);

    // The verbs that draw need Qt's image code, but no display.
    if (verb == "spread" || verb == "frames") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return verb == "spread" ? VerbSpread(args, std::cout, std::cerr) : VerbFrames(args, std::cout, std::cerr);
    }
    std::cerr << kUsage;
    return 2;
}
