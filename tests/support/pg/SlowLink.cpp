/*
 * Relays libpq connections to a PostgreSQL Unix socket while capping the bytes sent from client to
 * server. The constructor makes a private folder with a listening socket and starts one acceptor
 * thread. That thread connects each accepted client to the server's socket and hands the pair to a
 * Forward thread. A pipe shared by all threads wakes their polls once the destructor sets stop_;
 * the destructor then joins the acceptor before the forwarders and removes the socket and folder.
 */
#include "SlowLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tav::test {
namespace {

// libpq looks for this name inside the folder given as host; the leading slash lets it be appended
// to either folder.
constexpr const char* kSocketName = "/.s.PGSQL.5432";

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating NUL, hence >=; the memcpy below copies that NUL too.
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end
        // the test program.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SlowLink::SlowLink(std::string serverSocketDir, std::size_t bytesPerSecond)
    : serverSocket_(std::move(serverSocketDir) + kSocketName), rate_(bytesPerSecond) {
    std::string pattern = "/tmp/tavelin-slow-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    folder_ = pattern;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(folder_ + kSocketName);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        // errno is captured before close and rmdir can overwrite it.
        const std::string error = std::strerror(errno);
        if (listener_ >= 0) {
            ::close(listener_);
        }
        ::rmdir(folder_.c_str());
        throw std::runtime_error("cannot listen on " + folder_ + ": " + error);
    }
    acceptor_ = std::thread([this] { Accept(); });
}

SlowLink::~SlowLink() {
    // The byte is never read, so the pipe stays readable and every thread polling wake_[0] sees
    // POLLIN.
    stop_ = true;
    (void)!::write(wake_[1], "x", 1);
    // The acceptor is joined first, so no forwarder is added to threads_ while they are being
    // joined.
    acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& t : threads_) {
            t.join();
        }
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::unlink((folder_ + kSocketName).c_str());
    ::rmdir(folder_.c_str());
}

void SlowLink::Accept() {
    while (!stop_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A wake byte or a failed poll sends the loop back to test stop_.
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = AddressOf(serverSocket_);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0) {
                ::close(server);
            }
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.emplace_back([this, client, server] { Forward(client, server); });
    }
}

void SlowLink::Forward(int client, int server) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t up = 0;
    // Slices of a twentieth of a second's worth, so the pace is even.
    std::vector<char> buffer(std::max<std::size_t>(rate_ / 20, 512));
    bool open = true;
    while (open && !stop_) {
        // A stalled line reads nothing more from the client.
        const short upwards = stalled_ ? 0 : POLLIN;
        pollfd fds[3] = {{client, upwards, 0}, {server, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // The 50 ms timeout lets a stalled line notice Stall(false) or stop_ without any traffic.
        if (::poll(fds, 3, 50) < 0 && errno != EINTR) {
            break;
        }
        if ((fds[2].revents & POLLIN) != 0) {
            break;
        }
        for (int side = 0; side < 2 && open; ++side) {
            if ((fds[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const int from = side == 0 ? client : server;
            const int to = side == 0 ? server : client;
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            // Zero means the peer closed; either side closing ends both directions.
            if (n <= 0) {
                open = false;
                break;
            }
            if (side == 0) {
                up += static_cast<std::size_t>(n);
                uploaded_ += static_cast<std::size_t>(n);
                // Upload is paced against the connection's start. At 1048576 bytes per second,
                // after 524288 bytes the due time is start plus 500000 µs, and the slice waits in
                // 5 ms sleeps until then. A rate of 0 divides by 1.
                const auto due = start + std::chrono::microseconds(up * 1000000 /
                                                                   std::max<std::size_t>(rate_, 1));
                while (Clock::now() < due && !stop_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            open = WriteAll(to, buffer.data(), static_cast<std::size_t>(n));
        }
    }
    ::close(client);
    ::close(server);
}

}  // namespace tav::test
