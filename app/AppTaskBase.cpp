/*
 * Gives a task its fallback behaviour: the hooks report a zero size, a failure or a logged error
 * until a subclass overrides them, and Execute makes the run's parameters reachable through the
 * object while RunTask works.
 */
#include "AppTaskBase.h"

#include "LogManager.h"
#include "SharedConstants.h"

AppTaskBase::AppTaskBase()
    : logManager_(LogManager::instance())
{
}

AppTaskBase::~AppTaskBase() = default;

int AppTaskBase::ProgressSize(int)
{
    return 0;
}

bool AppTaskBase::RunTask(ParamMap, int)
{
    return false;
}

bool AppTaskBase::LoadList(const QString&, QStringList&, QStringList&, ParamMap)
{
    return notSetUp(QStringLiteral("AppTaskBase::LoadList"));
}

AppTaskBase* AppTaskBase::create()
{
    return new AppTaskBase();
}

bool AppTaskBase::Execute(ParamMap params, int runMode)
{
    setRunParams(&params);
    const bool ok = RunTask(params, runMode);
    setRunParams(nullptr);
    return ok;
}

const AppTaskBase::ParamMap& AppTaskBase::runParams() const
{
    // With no run active there is no map to refer to, so callers share one empty map.
    static const ParamMap none;
    return runParams_ ? *runParams_ : none;
}

bool AppTaskBase::notSetUp(const QString& method)
{
    emit writeLog(LogError, QStringLiteral("Not set up yet."), method);
    return false;
}

void AppTaskBase::startProgress(int total)
{
    emit writeProgress(MessageTag::StartProgress, total);
}

void AppTaskBase::endProgress()
{
    emit writeProgress(MessageTag::EndProgress);
}
