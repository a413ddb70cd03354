// File permissions that apply to root too. The tests run as root on the test
// machines, where a folder without write permission or a device file with
// mode 000 stops nobody. While a FilePermissionsApply object lives, the
// calling thread works without the capabilities that override permission
// bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so root meets the same
// EACCES a normal user meets; they come back when the object goes. For a
// user that is not root, permissions apply anyway and nothing changes.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace tav::test {

class FilePermissionsApply {
  public:
    FilePermissionsApply() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            reduced[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        }
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~FilePermissionsApply() {
        if (dropped_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

    // False only for root when the capabilities could not be given up.
    bool Active() const { return dropped_ || ::geteuid() != 0; }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace tav::test
