#pragma once

#include <linux/capability.h>

namespace TestSupport {

/// For its scope the calling thread, and every thread it starts meanwhile, is held to the
/// permission bits of files and folders even when it runs as root: the capabilities that
/// override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leave its effective set and come
/// back at the end. A folder of mode 0311 then cannot be listed, while its entries can
/// still be reached by path. For an ordinary user it changes nothing, as the bits hold anyway.
class PermissionBitsObeyed final {
public:
    PermissionBitsObeyed();
    ~PermissionBitsObeyed();
    PermissionBitsObeyed(const PermissionBitsObeyed&) = delete;
    PermissionBitsObeyed& operator=(const PermissionBitsObeyed&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
};

}  // namespace TestSupport
