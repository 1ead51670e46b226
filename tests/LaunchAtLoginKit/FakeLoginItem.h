#pragma once

#include "LaunchAtLoginKit/LoginItemRegistering.h"

namespace LaunchAtLoginKitTests {

/// A login item in memory that can refuse, or wait for an approval that never comes.
class FakeLoginItem final : public LaunchAtLoginKit::LoginItemRegistering {
public:
    bool registered = false;
    bool refuse = false;            ///< registerItem and unregisterItem throw
    bool needsApproval = false;     ///< registerItem succeeds but the item stays inactive
    int registerCalls = 0;
    int unregisterCalls = 0;

    bool isRegistered() const override { return registered; }

    void registerItem() override
    {
        ++registerCalls;
        if (refuse) {
            throw LaunchAtLoginKit::LoginItemError("refused");
        }
        registered = !needsApproval;
    }

    void unregisterItem() override
    {
        ++unregisterCalls;
        if (refuse) {
            throw LaunchAtLoginKit::LoginItemError("refused");
        }
        registered = false;
    }
};

}  // namespace LaunchAtLoginKitTests
