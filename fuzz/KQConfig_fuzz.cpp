// The host's configuration file "KQConfig.xml" as the defaults command reads
// it: found at the path given, parsed, each school element handed to the
// bridge, which reports its settings to the host.

#include "BridgeBase.h"
#include "FuzzSupport.h"
#include "ParamKeys.h"

namespace {

BridgeBase& Application()
{
    static BridgeBase* application = [] {
        fuzz::EnsureQtApplication();
        fuzz::DiscardStandardOutput();
        return new BridgeBase();
    }();
    return *application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BridgeBase& application = Application();
    const std::string path = fuzz::ScratchFolder() + "/KQConfig.xml";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    application.setParamValue(Key::Path, QString::fromStdString(path));
    const int code = application.commandDefaults();
    fuzz::Require(code == 0 || code == 1, "the command ends with 0 or 1");
    return 0;
}
