/*
 * Loads, saves and edits the fixed-size settings record. ReadSettingsFile accepts only a file of
 * exactly kSettingsSize bytes and reads it into a local buffer, so the caller's record changes
 * only when the whole read succeeds; the Fd guard closes the descriptor on each return.
 * WriteSettingsFile turns SaveFileSafely's result into the codes 0, 1 and 2. The accessors touch
 * only byte 0 and the company field, so a record that is read, changed with StoreSettings and
 * written back keeps its reserved bytes.
 */
#include "core/settings/Settings.h"

#include "core/reports/ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

// Closes a descriptor once, on every path out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Marks the descriptor closed before reporting, so the destructor does nothing after an
    // explicit Close; a descriptor that is already closed, or was never opened, reports success.
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

  private:
    int fd_;
};

// Reads up to `size` bytes; the number read.
std::size_t ReadAll(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    // Retries a read interrupted by a signal and stops early on any other error or at end of file,
    // so a short count means one of the two; the caller compares it with the size it asked for.
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

int ReadSettingsFile(const std::string& path, SettingsRecordBytes& record) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return 1;
    }
    // Seeking to the end gives the size. The second seek rewinds; without it the read would start
    // at the end and get nothing.
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
        return 1;
    }
    if (size != static_cast<off_t>(kSettingsSize)) {
        return 2;
    }
    // Reads into a local copy first, so a short read returns 2 and leaves `record` as the caller
    // had it.
    SettingsRecordBytes bytes{};
    if (ReadAll(fd.get(), bytes.data(), bytes.size()) != bytes.size()) {
        return 2;
    }
    record = bytes;
    return 0;
}

int WriteSettingsFile(const std::string& path, const SettingsRecordBytes& record) {
    // The same safe writer as the reports: a complete new file replaces the
    // old one, links are followed, the mode is kept.
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
    switch (reports::SaveFileSafely(path, bytes)) {
        case reports::kSaveWritten:
            return 0;
        case reports::kSaveWriteError:
            return 2;
        default:
            return 1;
    }
}

std::uint8_t SettingsLanguage(const SettingsRecordBytes& record) {
    return record[0] == 0 ? 0 : 1;
}

std::string SettingsCompany(const SettingsRecordBytes& record) {
    const auto* begin = record.data() + kCompanyOffset;
    const auto* end = begin + kCompanySize;
    // A field of 100 non-NUL bytes has no NUL, so find returns end and the name is all 100 bytes.
    const auto* nul = std::find(begin, end, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(nul - begin));
}

void StoreSettings(SettingsRecordBytes& record, std::uint8_t language, std::string_view company) {
    record[0] = language;
    // Longer names are cut to 100 bytes. Zero-filling the whole field first clears the tail of an
    // earlier, longer name.
    const std::size_t n = std::min(company.size(), kCompanySize);
    std::fill(record.begin() + kCompanyOffset, record.begin() + kCompanyOffset + kCompanySize,
              std::uint8_t{0});
    std::memcpy(record.data() + kCompanyOffset, company.data(), n);
}

}  // namespace tav
