// A slow network link to a PostgreSQL server, for tests: listens on a Unix
// socket of its own (a folder holding ".s.PGSQL.5432", so a libpq address
// names it by host=FOLDER) and forwards every connection to the server's
// socket, passing at most `bytesPerSecond` from the client to the server,
// like a thin line carrying a large upload. Answers pass at full speed.
//
//   tav::test::SlowLink slow(pg.SocketDir(), 1 << 20);   // 1 MB/s upwards
//   std::string uri = "postgresql:///db?host=" + slow.Folder() + "&user=pc";
//   slow.Stall(true);   // a line that stops carrying anything upwards
//
// Plain C++ (POSIX), no Qt. Everything stops and is removed with the object.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tav::test {

class SlowLink {
  public:
    // Throws std::runtime_error when the socket cannot be made.
    SlowLink(std::string serverSocketDir, std::size_t bytesPerSecond);
    ~SlowLink();
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    // The folder to name as the host.
    const std::string& Folder() const { return folder_; }
    // Bytes passed from clients to the server so far.
    std::size_t Uploaded() const { return uploaded_.load(); }
    // Stalls the line (nothing passes towards the server) or frees it again.
    void Stall(bool stalled) { stalled_ = stalled; }

  private:
    void Accept();
    void Forward(int client, int server);

    std::string serverSocket_;
    std::string folder_;
    std::size_t rate_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<std::size_t> uploaded_{0};
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace tav::test
