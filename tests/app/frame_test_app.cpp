// A small application on the frame, run as a child process by the frame's
// process tests so the host protocol is checked on real streams, exit codes
// and files.

#include "AppIdentity.h"
#include "AppTaskBase.h"
#include "LogManager.h"
#include "MavoConfig.h"
#include "SharedConstants.h"

#include <QCoreApplication>
#include <QDomElement>

#include <stdexcept>

namespace {

// The plain password the process tests encode for the host's side.
const QString ExpectedPassword = QStringLiteral("Pw1!");

// Reports what arrived in its parameters through progress lines, which lets the parent process
// check decoding and defaults from the output alone.
class FrameTestTask : public AppTaskBase
{
public:
    bool RunTask(ParamMap params, int runMode) override
    {
        emit writeLog(LogInformational,
                      QStringLiteral("Test task runs in mode ") + QString::number(runMode),
                      QStringLiteral("FrameTestTask::RunTask"));
        // Any value other than the expected plain text, an empty one included, is reported as
        // wrong.
        emit writeProgressIncrement(QStringLiteral("Password ")
                                    + (params.value(QStringLiteral("pwd")) == ExpectedPassword
                                           ? QStringLiteral("decoded")
                                           : QStringLiteral("wrong")));
        emit writeProgressIncrement(QStringLiteral("logSchema ")
                                    + params.value(QStringLiteral("logSchema")));
        // The school value "fail" lets a caller pick the failing outcome from outside; any other
        // value succeeds.
        return params.value(QStringLiteral("school")) != QStringLiteral("fail");
    }
};

class FrameTestApp : public MavoConfig
{
public:
    // The unary plus turns the captureless lambda into a plain function pointer, through which the
    // base obtains its task.
    FrameTestApp()
        : MavoConfig(+[]() -> AppTaskBase* { return new FrameTestTask(); })
    {
        // The title and finished-file name are assigned before initApplication runs, so it finds
        // this application's values.
        appTitle_ = AppIdentity::Title;
        appFinishedFile_ = AppIdentity::BridgeFinishedFile;
        initApplication();
        const QString none;
        addParam(QStringLiteral("connection"), QStringLiteral("dsn"), QStringLiteral("ODBC DSN"),
                 ParamType::Edit, QStringLiteral("Name of DSN"), none);
        addParam(QStringLiteral("connection"), QStringLiteral("user"), QStringLiteral("Username"),
                 ParamType::Edit, QStringLiteral("Login"), none);
        // Declared as pwdencode, while the requirement set below and RunTask both use pwd, the
        // name of the decoded value.
        addParam(QStringLiteral("connection"), QStringLiteral("pwdencode"),
                 QStringLiteral("Password"), ParamType::Password, QStringLiteral("Password"), none);
        addParam(QStringLiteral("school"), QStringLiteral("school"), QStringLiteral("Vesk School"),
                 ParamType::SchoolList, QStringLiteral("Choose the School"), none);
        addRequirementSet(QStringLiteral("school"), {QStringLiteral("school")});
        // Running for a school thereby also needs the connection group, whose own set asks for
        // dsn, user and pwd.
        addRequiredGroup(QStringLiteral("school"), QStringLiteral("connection"));
        addRequirementSet(QStringLiteral("connection"),
                          {QStringLiteral("dsn"), QStringLiteral("user"), QStringLiteral("pwd")});
    }

    int testGroup(const QString& group, QString& message) override
    {
        // The group name "boom" makes the test throw before it emits anything, so a caller can
        // exercise the exception path.
        if (group == QStringLiteral("boom"))
            throw std::runtime_error("test group failure");
        emit writeProgressIncrement(QStringLiteral("Beginning test..."));
        message = QStringLiteral("Connection Successful.");
        // The same text goes out in the signal and back through the reference argument, and 0
        // accompanies the success tag.
        emit writeTest(MessageTag::Success, group, message);
        return 0;
    }

    void applySchoolConfig(const QDomElement& school) override
    {
        // Echoes the school number attribute, so the output shows which school element was
        // applied.
        emit writeSettingIncrement(MessageTag::Setting, QStringLiteral("school"),
                                   QStringLiteral("school"),
                                   school.attribute(HostConfigKey::SchoolNumber));
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Constructed before the application object and so destroyed after it, keeping Qt's core
    // object alive for the whole life of app.
    QCoreApplication qtApp(argc, argv);
    FrameTestApp app;
    // The result becomes the process exit code.
    return app.processCommandLine(argc, argv);
}
