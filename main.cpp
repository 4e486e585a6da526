// Entry of vesk-bridge. The source system's application is not part of this
// build yet: the frame answers help, version, params and defaults, and a run
// or a test reports that no source can be reached.

#include "AppIdentity.h"
#include "AppTaskBase.h"
#include "MavoConfig.h"

#include <QCoreApplication>

namespace {

class FrameApplication : public MavoConfig
{
public:
    FrameApplication()
        : MavoConfig(+[]() -> AppTaskBase* { return new AppTaskBase(); })
    {
        appTitle_ = AppIdentity::Title;
        appFinishedFile_ = AppIdentity::BridgeFinishedFile;
        initApplication();
    }

    int testGroup(const QString& group, QString& message) override
    {
        message = QStringLiteral("No source database support in this build.");
        return 1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qtApp(argc, argv);
    FrameApplication app;
    return app.processCommandLine(argc, argv);
}
