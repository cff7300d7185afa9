// The runtime's package loader interface and its factory.
#pragma once

namespace VorneRuntime {

class QVFileLoader;

class ILoader {
public:
    virtual ~ILoader() = default;

    // A new QVFileLoader over the Os::Loader file hooks, with its own version check; null
    // (after a fatal log line) when it cannot be allocated.
    static QVFileLoader* CreateLoader();
};

} // namespace VorneRuntime
