/*
 * Runs the parser over made-up argument lists and compares what it yields: success, the command,
 * option values, the switch and the warnings it prints through Qt. Each table row becomes a test
 * whose arguments go through one helper, which builds the argument vector, registers the targets,
 * parses and hands back the results. Separate tests cover the program name, an absent argument
 * vector and the process exit.
 */
#include "CommandLineParser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

#include <map>
#include <string>
#include <vector>

namespace {

// A Qt message handler is a plain function without a context pointer, so the texts pass through
// this shared list; parseArgs empties it before parsing and copies it out afterwards.
QStringList warnings;

void collectWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    warnings.append(text);
}

struct ParseResult
{
    bool ok = false;
    QString command;
    std::map<QString, QString> options;
    bool all = false;
    QStringList warnings;
};

ParseResult parseArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> storage = {"/opt/vesk/bin/vesk-bridge"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once storage is complete, as a later insert could move the strings
    // and leave argv dangling.
    for (std::string& s : storage)
        argv.push_back(s.data());

    ParseResult result;
    CommandLineParser parser(static_cast<int>(argv.size()), argv.data());
    parser.addRequiredArgument(QStringLiteral("command"), &result.command);
    parser.addSwitch(QStringLiteral("all"), &result.all);
    // The parser holds the address of each map entry until parse fills it. A std::map doesn't move
    // its entries when keys are added, so earlier addresses stay valid. The last argument is true
    // just for pwdencode, whose values must not appear in warnings.
    for (const char* key : {"path", "school", "pwdencode"})
        parser.addOption(QString::fromLatin1(key), &result.options[QString::fromLatin1(key)],
                         QString(), QString::fromLatin1(key) == QStringLiteral("pwdencode"));
    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    result.ok = parser.parse();
    // Put back straight after parsing, so that later Qt messages don't end up in the list.
    qInstallMessageHandler(previous);
    result.warnings = warnings;
    return result;
}

struct TokenCase
{
    const char* name;
    std::vector<std::string> args;
    bool ok;
    const char* command; // nullptr: no command
    const char* path;    // nullptr: not given (null text)
    bool all;
    const char* warning; // nullptr: no warning
    const char* school = nullptr;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParserTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(ParserTokens, ParseAsTheHostExpects)
{
    const TokenCase& c = GetParam();
    const ParseResult r = parseArgs(c.args);
    EXPECT_EQ(r.ok, c.ok);
    if (c.command) {
        EXPECT_EQ(r.command, QString::fromUtf8(c.command));
    } else {
        EXPECT_TRUE(r.command.isNull());
    }
    const QString path = r.options.at(QStringLiteral("path"));
    if (c.path) {
        // QString treats null and empty text as equal, so isNull is needed to tell them apart: run
        // --path must give empty text, run alone must leave it null.
        EXPECT_FALSE(path.isNull());
        EXPECT_EQ(path, QString::fromUtf8(c.path));
    } else {
        EXPECT_TRUE(path.isNull());
    }
    EXPECT_EQ(r.all, c.all);
    if (c.warning) {
        EXPECT_EQ(r.warnings, QStringList{QString::fromUtf8(c.warning)});
    } else {
        EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('|')).toStdString();
    }
    if (c.school) {
        EXPECT_EQ(r.options.at(QStringLiteral("school")), QString::fromUtf8(c.school));
    }
}

// Text after an equals sign is handled much like a following argument. For --path=-x, path gets
// its empty default, -x is rejected as an option, and parsing stops before run is seen. For
// --all=yes, the switch is set, and yes is one argument too many because run already took the only
// place. In --path run, the option takes run as its value, so the command is lacking.
INSTANTIATE_TEST_SUITE_P(
    TokenTable, ParserTokens,
    ::testing::Values(
        TokenCase{"equalsForm", {"run", "--path=/srv/out"}, true, "run", "/srv/out", false, nullptr},
        TokenCase{"nextArgumentForm", {"run", "--path", "/srv/out"}, true, "run", "/srv/out", false,
                  nullptr},
        TokenCase{"optionLastGetsDefault", {"run", "--path"}, true, "run", "", false, nullptr},
        TokenCase{"optionBeforeSwitchGetsDefault", {"run", "--path", "--all"}, true, "run", "", true,
                  nullptr},
        TokenCase{"dashValueIsAnOption", {"--path=-x", "run"}, false, nullptr, "", false,
                  "Unknown option -x"},
        TokenCase{"singleDashIsAValue", {"--path=-", "run"}, true, "run", "-", false, nullptr},
        TokenCase{"namesAreCaseSensitive", {"run", "--Path=X"}, false, "run", nullptr, false,
                  "Unknown option --Path"},
        TokenCase{"tooManyArguments", {"run", "extra"}, false, "run", nullptr, false,
                  "Too many arguments --extra"},
        TokenCase{"noArguments", {}, false, nullptr, nullptr, false, "Lacking required argument"},
        TokenCase{"optionSwallowsCommand", {"--path", "run"}, false, nullptr, "run", false,
                  "Lacking required argument"},
        TokenCase{"switchWithValue", {"run", "--all=yes"}, false, "run", nullptr, true,
                  "Too many arguments --yes"},
        TokenCase{"switchWithEmptyValue", {"run", "--all="}, false, "run", nullptr, true,
                  "Too many arguments --"},
        TokenCase{"lastOccurrenceWins", {"run", "--path=A", "--path=B"}, true, "run", "B", false,
                  nullptr},
        TokenCase{"emptyAfterEquals", {"run", "--path="}, true, "run", "", false, nullptr},
        TokenCase{"onlyFirstEqualsSplits", {"run", "--path=a=b"}, true, "run", "a=b", false, nullptr},
        TokenCase{"optionFollowedByOption", {"run", "--school", "--path=X"}, true, "run", "X", false,
                  nullptr, ""},
        TokenCase{"shortOptionsAreUnknown", {"run", "-p"}, false, "run", nullptr, false,
                  "Unknown option -p"},
        TokenCase{"secretValueNotShown", {"run", "--pwdencode=-x"}, false, "run", nullptr, false,
                  "Unknown option -*"},
        TokenCase{"secretNextValueNotShown", {"run", "--pwdencode", "--hidden"}, false, "run",
                  nullptr, false, "Unknown option --***"}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(CommandLineParser, ProgramNameIsTheFileName)
{
    char program[] = "/opt/vesk/bin/vesk-bridge";
    char* argv[] = {program};
    CommandLineParser parser(1, argv);
    EXPECT_EQ(parser.programName(), QStringLiteral("vesk-bridge"));
    EXPECT_TRUE(parser.arguments().isEmpty());
}

TEST(CommandLineParser, NoArgumentVector)
{
    // With a count of zero the constructor must not read argv[0]; the name stays empty.
    CommandLineParser parser(0, nullptr);
    EXPECT_TRUE(parser.programName().isEmpty());
}

TEST(CommandLineParserDeathTest, BareDashesEndTheProcessWithTwo)
{
    // The statement runs in a child process, so its exit doesn't end the test program. The empty
    // pattern accepts whatever it prints to stderr.
    EXPECT_EXIT(parseArgs({"run", "--"}), ::testing::ExitedWithCode(2), "");
}

} // namespace
