// The command-line parser over any arguments (NUL-separated in the input),
// with the kinds of options the program registers: the command word,
// switches, options with a value, secret ones among them, and one with a
// short name (the parser supports them; the program registers none).

#include "CommandLineParser.h"
#include "FuzzSupport.h"

#include <QStringList>

#include <map>

namespace {

QStringList warnings;

void CollectWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    warnings.append(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = fuzz::Split(fuzz::Bytes(data, size), '\0');
    if (fuzz::ArgumentsMayEndProcess(args))
        return 0;
    args.insert(args.begin(), "/opt/vesk/bin/vesk-bridge");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());

    QString command;
    std::map<QString, bool> switches;
    std::map<QString, QString> options;
    CommandLineParser parser(int(argv.size()), argv.data());
    parser.addRequiredArgument(QStringLiteral("command"), &command);
    for (const char* name : {"all", "att", "demo", "help"})
        parser.addSwitch(QString::fromLatin1(name), &switches[QString::fromLatin1(name)]);
    for (const char* name : {"path", "school", "validate", "log", "dsn", "user"})
        parser.addOption(QString::fromLatin1(name), &options[QString::fromLatin1(name)], QString());
    for (const char* name : {"pwdencode", "pwd"})
        parser.addOption(QString::fromLatin1(name), &options[QString::fromLatin1(name)], QString(), true);
    parser.addOptionalOption(QLatin1Char('g'), QStringLiteral("group"), &options[QStringLiteral("group")],
                             QStringLiteral("default"));

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarning);
    const bool parsed = parser.parse();
    qInstallMessageHandler(previous);

    fuzz::Require(warnings.size() == (parsed ? 0 : 1), "a failed parse is reported once, a good one not at all");
    if (parsed)
        fuzz::Require(!command.isNull(), "a good parse has its command word");
    return 0;
}
