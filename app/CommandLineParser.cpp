/*
 * Turns the process arguments into values written straight through the pointers given at
 * registration. The add functions come first and reset their targets; parse() then works through a
 * queue copied from the arguments, one token at a time. A token may push its tail back to the
 * front of the queue, so "--name=value" and "-nvalue" are read as an option followed by separate
 * text. Null text in a target means the item was not given. A failed parse leaves the targets it
 * has already set as they are.
 */
#include "CommandLineParser.h"

#include "SystemText.h"

#include <QtGlobal>

#include <cstdlib>
#include <deque>

namespace {

const QString Masked = QStringLiteral("***");

// A value that was given, even as nothing, is never the null text: only an
// option or argument that was not given at all stays null.
QString given(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A piece of input still to be read; the secrecy mark travels with the text because a pushed-back
// piece no longer shows which option it came from.
struct Pending
{
    QString text;
    // Part of the value of a secret option.
    bool secret = false;
};

enum class TokenKind { LongOption, ShortOption, Plain, End };

struct Token
{
    TokenKind kind = TokenKind::End;
    Pending raw;
    QString longName;
    QChar shortName;
    // Set when the tail of this token went back to the front of the queue, so whoever puts the
    // whole token back must take that tail off first.
    bool pushedBack = false;
};

} // namespace

CommandLineParser::CommandLineParser(int argc, char** argv)
{
    init(argc, argv, 1);
}

void CommandLineParser::init(int argc, char** argv, int first)
{
    if (argc <= 0 || !argv)
        return;
    const QString program = fromSystemText(argv[0]);
    // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole name; "/opt/bin/tool"
    // becomes "tool".
    programName_ = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    for (int i = first; i < argc; ++i)
        arguments_.append(fromSystemText(argv[i]));
}

void CommandLineParser::addRequiredArgument(const QString& name, QString* target)
{
    positionalName_ = name;
    positionalTarget_ = target;
    *target = QString();
    requiredArguments_ = 1;
}

void CommandLineParser::addSwitch(const QString& longName, bool* target)
{
    CommandLineOption option;
    option.kind = OptionKind::Switch;
    option.longName = longName;
    option.flagTarget = target;
    *target = false;
    appendOption(option);
}

void CommandLineParser::addOptionalOption(QChar shortName, const QString& longName,
                                          QString* target, const QString& defaultValue,
                                          bool secret)
{
    CommandLineOption option;
    option.kind = OptionKind::OptionalValue;
    option.shortName = shortName;
    option.longName = longName;
    option.textTarget = target;
    // Used when the option is named without a value; an option left out altogether keeps its null
    // target.
    option.defaultValue = given(defaultValue);
    option.secret = secret;
    *target = QString();
    appendOption(option);
}

void CommandLineParser::addOption(const QString& longName, QString* target,
                                  const QString& defaultValue, bool secret)
{
    addOptionalOption(QChar(), longName, target, defaultValue, secret);
}

void CommandLineParser::appendOption(const CommandLineOption& option)
{
    options_.append(option);
}

const CommandLineOption* CommandLineParser::findLong(const QString& name) const
{
    // The first registration wins for a repeated name; the returned pointer stays good only while
    // no option is added.
    for (const CommandLineOption& option : options_) {
        if (option.longName == name)
            return &option;
    }
    return nullptr;
}

const CommandLineOption* CommandLineParser::findShort(QChar name) const
{
    for (const CommandLineOption& option : options_) {
        // Options without a short name hold a null character, which must not count as a match.
        if (!option.shortName.isNull() && option.shortName == name)
            return &option;
    }
    return nullptr;
}

bool CommandLineParser::parse()
{
    std::deque<Pending> queue;
    for (const QString& argument : arguments_)
        queue.push_back({argument, false});

    const CommandLineOption* waiting = nullptr;

    auto readToken = [&]() {
        Token token;
        if (queue.empty())
            return token;
        token.raw = queue.front();
        queue.pop_front();
        const QString& text = token.raw.text;
        if (text.startsWith(QLatin1String("--"))) {
            QString name = text.mid(2);
            if (name.isEmpty()) {
                qWarning("'--' feature not supported, yet");
                std::exit(BareDashesExitCode);
            }
            // Only the first equals sign splits: "--filter=a=b" gives the name "filter" and the
            // value "a=b".
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                // For "--filter=" this gives empty text that reads as Plain, so a waiting option
                // takes the empty value instead of its default.
                const QString value = given(name.mid(equals + 1));
                name.truncate(equals);
                const CommandLineOption* option = findLong(name);
                queue.push_front({value, token.raw.secret || (option && option->secret)});
                token.pushedBack = true;
            }
            token.kind = TokenKind::LongOption;
            token.longName = name;
        } else if (text.size() == 1) {
            // A lone "-" counts as plain text, which also guarantees the next branch a character
            // at index 1.
            token.kind = TokenKind::Plain;
        } else if (text.startsWith(QLatin1Char('-'))) {
            token.kind = TokenKind::ShortOption;
            token.shortName = text.at(1);
            if (text.size() > 2) {
                queue.push_front({text.mid(2), token.raw.secret});
                token.pushedBack = true;
            }
        } else {
            token.kind = TokenKind::Plain;
        }
        return token;
    };

    for (;;) {
        Token token = readToken();
        const bool isOption =
            token.kind == TokenKind::LongOption || token.kind == TokenKind::ShortOption;

        if (waiting) {
            if (token.kind == TokenKind::Plain) {
                *waiting->textTarget = token.raw.text;
                waiting = nullptr;
                continue;
            }
            *waiting->textTarget = waiting->defaultValue;
            // An option seen while a value is awaited ends the wait: in "--out --level=3", out
            // gets its default, the pushed-back "3" is dropped and "--level=3" is queued whole for
            // the next pass.
            if (isOption) {
                // Read the whole token again; if it was meant as the secret's
                // value it stays masked in any warning about it.
                if (token.pushedBack)
                    queue.pop_front();
                queue.push_front({token.raw.text, token.raw.secret || waiting->secret});
            }
            // At the end of input nothing is queued, so the next pass meets End again and runs the
            // final check.
            waiting = nullptr;
            continue;
        }

        if (isOption) {
            const CommandLineOption* option = token.kind == TokenKind::LongOption
                                                  ? findLong(token.longName)
                                                  : findShort(token.shortName);
            if (!option) {
                if (token.kind == TokenKind::LongOption)
                    qWarning("Unknown option --%s",
                             (token.raw.secret ? Masked : token.longName).toUtf8().constData());
                else
                    qWarning("Unknown option -%c",
                             token.raw.secret ? '*' : token.shortName.toLatin1());
                return false;
            }
            if (option->kind == OptionKind::Switch)
                *option->flagTarget = true;
            else
                waiting = option;
            continue;
        }

        if (token.kind == TokenKind::Plain) {
            if (!positionalTarget_)
                continue;
            // Null means still unfilled, so the test must not become isEmpty(): an argument given
            // as empty text also fills the place.
            if (positionalTarget_->isNull()) {
                *positionalTarget_ = token.raw.text;
                continue;
            }
            qWarning("Too many arguments --%s",
                     (token.raw.secret ? Masked : token.raw.text).toUtf8().constData());
            return false;
        }

        // End of input.
        if (requiredArguments_ > 0 && positionalTarget_ && positionalTarget_->isNull()) {
            qWarning("Lacking required argument");
            return false;
        }
        return true;
    }
}
