#include "app/command_line.h"

namespace ilvea {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool console = false;
    bool help = false;
    bool version = false;
    bool speechInfo = false;
    bool import = false;
    bool exportAsked = false;
    bool formatAsked = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--import") {
            import = true;
            // The files are the arguments up to the next option.
            while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--"))
                result.importFiles.push_back(arguments[++i]);
        } else if (argument == "--export" && hasValue) {
            exportAsked = true;
            result.exportFile = arguments[++i];
        } else if (argument == "--format" && hasValue) {
            formatAsked = true;
            result.format = arguments[++i];
        } else if (argument.starts_with("--format=")) {
            formatAsked = true;
            result.format = argument.substr(9);
        } else if (argument == "--export" || argument == "--format") {
            result.mode = CommandLine::Mode::Invalid;
            result.error = argument + (argument == "--export" ? " needs a file" : " needs a name");
            return result;
        } else if (argument == "--dry-run") {
            result.dryRun = true;
        } else if (argument == "--console") {
            console = true;
        } else if (argument == "--trace") {
            result.trace = true;
        } else if (argument == "--mute") {
            result.mute = true;
        } else if (argument == "--desktop") {
            result.desktop = true;
        } else if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--speech-info") {
            speechInfo = true;
        } else {
            result.mode = CommandLine::Mode::Invalid;
            result.error =
                (argument.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                argument + "'";
            return result;
        }
    }
    auto refuse = [&](std::string why) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = std::move(why);
        return result;
    };
    if (!help && !version && !speechInfo) {
        if (import && exportAsked)
            return refuse("--import and --export cannot be used together");
        if ((import || exportAsked) && (console || result.trace || result.mute))
            return refuse(std::string(import ? "--import" : "--export") +
                          " cannot be used with --console, --trace or --mute");
        if (import && result.importFiles.empty())
            return refuse("--import needs at least one file");
        if (formatAsked && !import && !exportAsked)
            return refuse("--format needs --import or --export");
        if (result.dryRun && !import)
            return refuse("--dry-run needs --import");
        if (import)
            result.mode = CommandLine::Mode::Import;
        else if (exportAsked)
            result.mode = CommandLine::Mode::Export;
    }
    if (help)
        result.mode = CommandLine::Mode::Help;
    else if (version)
        result.mode = CommandLine::Mode::Version;
    else if (speechInfo)
        result.mode = CommandLine::Mode::SpeechInfo;
    else if (console)
        result.mode = CommandLine::Mode::Console;
    else if (result.trace || result.mute) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = std::string(result.trace ? "--trace" : "--mute") + " needs --console";
    }
    return result;
}

std::string usageText() {
    return "Usage: ilvea [--desktop] [--console [--trace] [--mute]]\n"
           "       ilvea [--desktop] --import FILE... [--format NAME] [--dry-run]\n"
           "       ilvea [--desktop] --export FILE [--format NAME]\n"
           "       ilvea -h | --help | --version | --speech-info\n"
           "\n"
           "Ilvea, a chat companion. The data files (memory.txt, replacements.txt,\n"
           "log.txt, help.txt and the pictures) are those of the current directory.\n"
           "Without options Ilvea opens her window; without a display she chats in\n"
           "the terminal.\n"
           "\n"
           "  --desktop  run in the user's data directory ($XDG_DATA_HOME/ilvea, by\n"
           "             default ~/.local/share/ilvea); at every start the sample files\n"
           "             it lacks are copied from the installed sample data, none is\n"
           "             replaced; the desktop menu starts Ilvea so\n"
           "  --console  chat in the terminal: each line read is one message, each\n"
           "             reply is printed as one line; end of input says good bye\n"
           "  --trace    with --console: write the debug trace to standard error\n"
           "  --mute     with --console: do not speak\n"
           "  --import FILE...  add the question and answer pairs of the files to\n"
           "             memory.txt, as if each exchange had been learnt; formats by\n"
           "             extension: .csv .tsv, .txt (transcript), .yml .yaml (corpus),\n"
           "             .aiml, .jsonl; exit 0 all imported, 3 some pairs skipped, 1 error\n"
           "  --dry-run  with --import: count and show the records, write nothing\n"
           "  --export FILE  write memory.txt's records as .csv, .tsv or .jsonl\n"
           "             (\"-\" for standard output, with --format)\n"
           "  --format NAME  the format instead of the extension: csv, tsv, txt,\n"
           "             yaml, aiml or jsonl\n"
           "  -h, --help show this help and exit\n"
           "  --version  show the versions of Ilvea, Qt, espeak-ng and libspeechd and exit\n"
           "  --speech-info\n"
           "             show which speech back end and voice would speak, and exit\n"
           "\n"
           "Ilvea speaks through speech-dispatcher with the desktop's default output\n"
           "module, voice and rate (set them with spd-conf or the desktop's\n"
           "accessibility settings), in the language of LC_ALL, LC_MESSAGES or LANG.\n"
           "Without a working speech-dispatcher she speaks with espeak-ng directly.\n"
           "\n"
           "Environment:\n"
           "  ILVEA_VOICE  the voice to speak with: a speech-dispatcher output module\n"
           "               or voice name (spd-say -O, spd-say -L list them), or an\n"
           "               espeak-ng voice (espeak-ng --voices) where espeak-ng speaks\n";
}

} // namespace ilvea
