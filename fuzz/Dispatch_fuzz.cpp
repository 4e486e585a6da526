// The whole command-line path of the program, in process: the bridge
// application parses the arguments (NUL-separated in the input), decodes the
// encoded password, checks the requirements and dispatches the command. What
// cannot run in process without touching the machine is replaced: status
// files are not written, the group tests and the school and teacher lists
// answer without a data source, "defaults" reads no file (KQConfig_fuzz
// reads it), and inputs whose command is "run" are left out (a run creates
// its folders, log and status files before anything else).
//
// The property checked is that the password never shows: the byte 0x01 in
// an argument stands for a plain password and 0x02 for its encoded form.
// When the arguments parse and every argument holding one is read as a
// password option's value, neither form may appear in anything the program
// writes: host lines on standard output and standard error, and the log
// file. Here a log file is open from the start for every command, so every
// line the program logs is seen, the argument lines included (a run opens
// its own log file only after them).

#include "BridgeBase.h"
#include "CommandLineParser.h"
#include "FuzzSupport.h"
#include "HostEncoding.h"
#include "LogManager.h"
#include "ParamKeys.h"

#include <QStringList>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

const std::string Secret = "Zq7mWcReTx9v";
const std::string EncodedSecret = EncodeForHost(QString::fromStdString(Secret)).toStdString();
const std::string LogBase = "dispatch";

class DispatchApplication : public BridgeBase
{
public:
    void writeStatusFiles(int, const QString&, const QString&) override {}
    int testGroup(const QString&, QString& message) override
    {
        message = QStringLiteral("Connection Successful.");
        return 0;
    }
    int loadSchoolList(const QString&) override { return 0; }
    int loadBridgeList(const QString&) override { return 0; }
    int commandDefaults() override { return 0; }
    int commandRun(int) override
    {
        fuzz::Require(false, "a run is never dispatched here");
        return 1;
    }
};

// A C stream over an anonymous memory file, standing in for standard output
// or standard error: everything the program writes there is read back.
class Capture
{
public:
    explicit Capture(const char* name)
    {
        fd_ = ::memfd_create(name, 0);
        file_ = fd_ >= 0 ? ::fdopen(fd_, "w+") : nullptr;
        fuzz::Require(file_ != nullptr, "no memory file for the program's output");
    }
    FILE* File() const { return file_; }
    void Clear()
    {
        std::fflush(file_);
        fuzz::Require(::ftruncate(fd_, 0) == 0, "the captured output could not be cleared");
        std::rewind(file_);
    }
    std::string Text() const
    {
        std::fflush(file_);
        return ReadAll(fd_);
    }
    static std::string ReadAll(int fd)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return std::string();
        std::string text(std::size_t(info.st_size), '\0');
        const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        text.resize(got > 0 ? std::size_t(got) : 0);
        return text;
    }

private:
    int fd_ = -1;
    FILE* file_ = nullptr;
};

struct Outputs
{
    Capture out{"stdout"};
    Capture err{"stderr"};
    std::string logFolder;
    std::string logFile;
};

// Made before the first line is written: the frame's streams take the C
// streams when they are first used.
Outputs& TheOutputs()
{
    static Outputs* outputs = [] {
        auto* made = new Outputs();
        stdout = made->out.File();
        stderr = made->err.File();
        fuzz::EnsureQtApplication();
        made->logFolder = fuzz::ScratchFolder() + "/log";
        LogManager* log = LogManager::instance();
        log->setFolder(QString::fromStdString(made->logFolder));
        // Opened a second time, the file exists and is appended to, so that
        // cutting it back to nothing between inputs leaves no gap.
        log->setLogFileBase(QString::fromStdString(LogBase));
        log->setLogFileBase(QString::fromStdString(LogBase));
        made->logFile = log->logFilePath().toStdString();
        return made;
    }();
    return *outputs;
}

std::string LogText(const Outputs& outputs)
{
    // The log writes its lines in blocks: what waits belongs to this input.
    LogManager::instance()->flushFile();
    FILE* file = std::fopen(outputs.logFile.c_str(), "rb");
    if (!file)
        return std::string();
    const std::string text = Capture::ReadAll(::fileno(file));
    std::fclose(file);
    return text;
}

// The arguments with the stand-ins replaced: by the password and its encoded
// form, or by other texts of the same kind.
std::vector<std::string> WithSecrets(const std::vector<std::string>& raw, const std::string& plain,
                                     const std::string& encoded)
{
    std::vector<std::string> args = {"/opt/vesk/bin/vesk-bridge"};
    for (const std::string& arg : raw) {
        std::string text;
        for (char c : arg) {
            if (c == '\x01')
                text += plain;
            else if (c == '\x02')
                text += encoded;
            else
                text += c;
        }
        args.push_back(text);
    }
    return args;
}

std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    return argv;
}

void IgnoreMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Parsed
{
    bool ok = false;
    QString command;
    // The values the password options end with.
    QStringList secrets;
};

// The arguments parsed as the dispatcher will parse them.
Parsed Parse(const AppBase& application, std::vector<std::string> args)
{
    std::vector<char*> argv = Argv(args);
    QString command;
    std::map<QString, bool> switches;
    std::map<QString, QString> options;
    CommandLineParser parser(int(argv.size()), argv.data());
    parser.addRequiredArgument(Key::Command, &command);
    for (const QString& key : application.switchKeys())
        parser.addSwitch(key, &switches[key]);
    for (const QString& key : application.optionKeys())
        parser.addOption(key, &options[key], QString());
    const QtMessageHandler previous = qInstallMessageHandler(IgnoreMessage);
    Parsed parsed;
    parsed.ok = parser.parse();
    qInstallMessageHandler(previous);
    parsed.command = command;
    for (const auto& [key, value] : options) {
        if (application.isSecretKey(key))
            parsed.secrets.append(value);
    }
    return parsed;
}

// Whether every argument that holds a stand-in is read as (part of) the value
// of a password option: told by the parser alone, as changing the password in
// that one argument changes what the password options end with. Otherwise the
// same text was also given as something else (a user name, an option given
// again later), which the log may show.
bool OnlyPasswordsHoldTheSecret(const AppBase& application, const std::vector<std::string>& raw,
                                const Parsed& parsed)
{
    for (const std::string& arg : raw) {
        if (arg.find(Secret) != std::string::npos || arg.find(EncodedSecret) != std::string::npos)
            return false; // the fuzzer has learnt the text itself
    }
    const std::string otherPlain(Secret.size(), 'o');
    const std::string otherEncoded = EncodeForHost(QString::fromStdString(otherPlain)).toStdString();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].find_first_of("\x01\x02") == std::string::npos)
            continue;
        std::vector<std::string> changed = raw;
        changed[i] = WithSecrets({raw[i]}, otherPlain, otherEncoded).back();
        if (Parse(application, WithSecrets(changed, Secret, EncodedSecret)).secrets == parsed.secrets)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> raw = fuzz::Split(fuzz::Bytes(data, size), '\0');
    if (fuzz::ArgumentsMayEndProcess(raw))
        return 0;
    std::vector<std::string> args = WithSecrets(raw, Secret, EncodedSecret);
    std::vector<char*> argv = Argv(args);

    Outputs& outputs = TheOutputs();
    // One application serves every input, as building one costs more than
    // the command: the dispatcher writes every option, switch and derived
    // value anew on each call.
    static DispatchApplication& application = *new DispatchApplication();
    const Parsed parsed = Parse(application, args);
    if (parsed.ok && parsed.command == Key::Run.name())
        return 0;

    outputs.out.Clear();
    outputs.err.Clear();
    // Lines an earlier input left waiting are its own, not this input's.
    LogManager::instance()->flushFile();
    ::truncate(outputs.logFile.c_str(), 0);
    const int code = application.processCommandLine(int(argv.size()), argv.data());
    fuzz::Require(code >= 0 || application.paramValue(Key::Validate).toInt() == code,
                  "the exit code is not negative outside validation");

    if (!parsed.ok || !OnlyPasswordsHoldTheSecret(application, raw, parsed))
        return 0;
    const std::string written = outputs.out.Text() + outputs.err.Text() + LogText(outputs);
    fuzz::Require(written.find(Secret) == std::string::npos, "the plain password is never written", written);
    fuzz::Require(written.find(EncodedSecret) == std::string::npos, "the encoded password is never written", written);
    return 0;
}
