// TCommPort on real pseudo-terminals: transparent bytes, the open/closed
// states and their error codes, exclusive access, the read and write
// time-outs, and a far side that hangs up.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <thread>

#include "PtyLine.h"
#include "core/link/CommPort.h"

using tav::test::OpenCom3;
using tav::test::PtyLine;
using tav::test::WaitQueued;

// Registers the operation type and the failure enum with Qt's meta-type system, which
// QTest::addColumn and QFETCH need to carry them as data-driven columns.
Q_DECLARE_METATYPE(std::function<void(TCommPort&)>)
Q_DECLARE_METATYPE(CommFailure)

namespace {

using PortOp = std::function<void(TCommPort&)>;

// Counts this process's open descriptors by listing /proc/self/fd (Linux only); tests compare two
// counts taken the same way, so any descriptor the listing itself holds cancels out.
int OpenDescriptors() {
    return static_cast<int>(QDir("/proc/self/fd")
                                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                                .size());
}

// Runs `op` and returns the ECommError it threw; fails the test when it
// threw nothing.
ECommError ErrorOf(const PortOp& op, TCommPort& port) {
    try {
        op(port);
    } catch (const ECommError& e) {
        // The caught error is returned by value, so its Failure() and LastError can be compared
        // after the handler ends.
        return e;
    }
    // When op throws nothing, an error built from two zeros comes back and the caller's comparison
    // of its failure decides the test.
    return ECommError{0, 0};
}

// Puts the slave side into the cooked state a fresh terminal starts in
// (echo, line editing, XON/XOFF, CR→LF, output processing), so the test
// sees whether Open really switches all of it off.
void MakeCooked(const std::string& slavePath) {
    // The terminal settings belong to the device, not to this descriptor, so they stay on the
    // slave after close and TCommPort::Open meets them.
    const int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    termios tio{};
    QVERIFY(tcgetattr(fd, &tio) == 0);
    // Each flag would change one byte of kAwkward if Open left it on: ICRNL turns 0x0D into 0x0A,
    // IXON/IXOFF take 0x11 and 0x13 as flow control, ISTRIP clears bit 7 of 0xFF.
    tio.c_iflag |= ICRNL | IXON | IXOFF | ISTRIP;
    tio.c_oflag |= OPOST | ONLCR;
    // ECHO would send received bytes back, ICANON would hold input until a line end and treat 0x7F
    // as erase, ISIG would turn 0x03 into a signal.
    tio.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    QVERIFY(tcsetattr(fd, TCSANOW, &tio) == 0);
    close(fd);
}

// Eight bytes that a cooked terminal would alter; the explicit length keeps the leading NUL in the
// string.
const std::string kAwkward("\x00\x03\x0A\x0D\x11\x13\x7F\xFF", 8);

}  // namespace

class TestCommPort : public QObject {
    Q_OBJECT

  private slots:
    void bytesPassUnchangedBothWays() {
        PtyLine line;
        QVERIFY(line.published);
        MakeCooked(line.pty.SlavePath());
        TCommPort port;
        OpenCom3(port);

        QVERIFY(line.Send(kAwkward));
        // Waiting for all 8 bytes first keeps ReadBuffer from ending early on a partial queue.
        QVERIFY(WaitQueued(port, 8));
        std::array<std::uint8_t, 8> in{};
        QCOMPARE(port.ReadBuffer(in.data(), 8), 8u);
        QCOMPARE(std::string(in.begin(), in.end()), kAwkward);

        for (char c : kAwkward) {
            port.WriteByte(static_cast<std::uint8_t>(c));
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(kAwkward.data());
        port.WriteBuffer(data, 8);
        // Nothing echoed back, nothing added or translated.
        QCOMPARE(line.Receive(16), kAwkward + kAwkward);
        // A 50 ms wait for one more byte confirms nothing beyond the 16 was sent, such as an echo.
        QCOMPARE(line.Receive(1, 50), std::string());
        QCOMPARE(port.BytesWaiting(), 0u);
    }

    void openCloseAndOpenAgain() {
        PtyLine line;
        TCommPort port;
        // A port not yet named starts as COM5.
        QCOMPARE(port.GetPortName(), std::string("COM5"));
        QVERIFY(!port.IsOpen());
        port.Close();  // closed: nothing happens
        OpenCom3(port);
        QVERIFY(port.IsOpen());
        const int descriptors = OpenDescriptors();
        port.Open();  // already open: no second descriptor
        QCOMPARE(OpenDescriptors(), descriptors);
        QVERIFY(port.IsOpen());
        port.Close();
        QVERIFY(!port.IsOpen());
        // Close must release the single descriptor Open took, so the count drops by exactly one.
        QCOMPARE(OpenDescriptors(), descriptors - 1);
        // A second Close on a closed port is tolerated, and Open after it works again.
        port.Close();
        port.Open();
        QVERIFY(port.IsOpen());
    }

    void closedPortRefusesTransfers_data() {
        QTest::addColumn<PortOp>("op");
        QTest::newRow("WriteByte") << PortOp([](TCommPort& p) { p.WriteByte(0x41); });
        // Even transfers of zero bytes must check the open state rather than return early.
        QTest::newRow("WriteBuffer of nothing")
            << PortOp([](TCommPort& p) { p.WriteBuffer(nullptr, 0); });
        QTest::newRow("ReadBuffer") << PortOp([](TCommPort& p) {
            std::uint8_t b[4];
            p.ReadBuffer(b, 4);
        });
        QTest::newRow("ReadBuffer of nothing") << PortOp([](TCommPort& p) {
            std::uint8_t b[1];
            p.ReadBuffer(b, 0);
        });
        QTest::newRow("ReadByte") << PortOp([](TCommPort& p) {
            std::uint8_t b;
            p.ReadByte(b);
        });
        QTest::newRow("BytesWaiting") << PortOp([](TCommPort& p) { p.BytesWaiting(); });
        QTest::newRow("Flush") << PortOp([](TCommPort& p) { p.Flush(); });
    }
    void closedPortRefusesTransfers() {
        QFETCH(PortOp, op);
        PtyLine line;
        TCommPort neverOpened;
        // A port never opened and one opened then closed must behave alike.
        QCOMPARE(ErrorOf(op, neverOpened).Failure(), CommFailure::NotOpen);
        TCommPort closedAgain;
        OpenCom3(closedAgain);
        closedAgain.Close();
        QCOMPARE(ErrorOf(op, closedAgain).Failure(), CommFailure::NotOpen);
    }

    void renameWhileOpenIsRefused() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        // Renaming an open port throws, and the name and the open state stay as they were.
        const ECommError e = ErrorOf([](TCommPort& p) { p.SetPortName("COM4"); }, port);
        QCOMPARE(e.Failure(), CommFailure::RenameWhileOpen);
        QCOMPARE(port.GetPortName(), std::string("COM3"));
        QVERIFY(port.IsOpen());
        port.Close();
        port.SetPortName("COM4");
        QCOMPARE(port.GetPortName(), std::string("COM4"));
    }

    // Every failed open leaves the port closed and no descriptor behind.
    void failedOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<CommFailure>("failure");
        QTest::addColumn<int>("reason");
        // PtyLine points TAVELIN_PORTS at its own directory, which has COM3 but no COM9, so the
        // name resolves to nothing.
        QTest::newRow("no entry for the name") << "COM9" << CommFailure::Open << ENOENT;
        QTest::newRow("missing device path")
            << "/nonexistent/ttyUSB0" << CommFailure::Open << ENOENT;
        QTest::newRow("link to a device that is gone") << "COM4" << CommFailure::Open << ENOENT;
        // A plain file opens, but reading terminal settings from it fails with ENOTTY, so the
        // failure is ReadSettings, not Open.
        QTest::newRow("a file that is no terminal")
            << "FILE" << CommFailure::ReadSettings << ENOTTY;
    }
    void failedOpen() {
        QFETCH(QString, name);
        QFETCH(CommFailure, failure);
        QFETCH(int, reason);
        PtyLine line;
        // COM4 is made a dangling link, so the name resolves but the device behind it is gone.
        QVERIFY(symlink("/nonexistent/ttyUSB7", line.dir.filePath("COM4").toLocal8Bit()) == 0);
        QFile file(line.dir.filePath("plain.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const std::string path = file.fileName().toStdString();

        TCommPort port;
        // "FILE" stands for the plain file's full path, known only once the temporary directory
        // exists.
        port.SetPortName(name == "FILE" ? path : name.toStdString());
        const int descriptors = OpenDescriptors();
        const ECommError e = ErrorOf([](TCommPort& p) { p.Open(); }, port);
        QCOMPARE(e.Failure(), failure);
        QCOMPARE(int(e.LastError), reason);
        QVERIFY(!port.IsOpen());
        // An unchanged count shows the descriptor opened before the settings read failed was
        // closed again.
        QCOMPARE(OpenDescriptors(), descriptors);
    }

    void deviceInUseIsRefused() {
        PtyLine line;
        TCommPort first;
        OpenCom3(first);
        TCommPort second;
        // Exclusive access is per device: the slave's own path must be refused while COM3 points
        // at the same device.
        second.SetPortName(line.pty.SlavePath());  // the same device by its path
        const int descriptors = OpenDescriptors();
        const ECommError e = ErrorOf([](TCommPort& p) { p.Open(); }, second);
        QCOMPARE(e.Failure(), CommFailure::Open);
        QCOMPARE(int(e.LastError), EBUSY);
        QVERIFY(!second.IsOpen());
        QCOMPARE(OpenDescriptors(), descriptors);
        first.Close();
        // Once the first port closes, the busy state ends and the second can open.
        second.Open();
        QVERIFY(second.IsOpen());
    }

    void destroyingTheOpenPortClosesIt() {
        PtyLine line;
        const int descriptors = OpenDescriptors();
        {
            TCommPort port;
            OpenCom3(port);
            QCOMPARE(OpenDescriptors(), descriptors + 1);
        }
        // Leaving the scope closes the port without an explicit Close, and the device can be
        // opened again.
        QCOMPARE(OpenDescriptors(), descriptors);
        TCommPort again;
        OpenCom3(again);
        QVERIFY(again.IsOpen());
    }

    void readByteTimesOutWithoutAByte() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        std::uint8_t byte = 0x55;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!port.ReadByte(byte));
        const qint64 ms = timer.elapsed();
        // With no byte arriving, ReadByte gives up after its time-out, checked loosely as 200 ms
        // to 2 s to allow for a loaded machine.
        QVERIFY2(ms >= 200 && ms < 2000, qPrintable(QString::number(ms)));
        // A failed read leaves the caller's byte untouched.
        QCOMPARE(byte, std::uint8_t{0x55});

        QVERIFY(line.Send("Q"));
        QVERIFY(port.ReadByte(byte));
        QCOMPARE(byte, std::uint8_t{'Q'});
    }

    void readBufferMarksTheEndOfAShortRead() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        std::array<std::uint8_t, 8> buf;

        buf.fill(0xEE);
        // A zero-length read writes nothing, not even the end mark.
        QCOMPARE(port.ReadBuffer(buf.data(), 0), 0u);
        QCOMPARE(buf[0], std::uint8_t{0xEE});

        QVERIFY(line.Send("abc"));
        QVERIFY(WaitQueued(port, 3));
        QCOMPARE(port.ReadBuffer(buf.data(), 6), 3u);
        // A short read of 3 writes a zero after the bytes at index 3 and leaves index 4 as it was.
        QCOMPARE(std::string(buf.begin(), buf.begin() + 5), std::string("abc\0\xEE", 5));

        buf.fill(0xEE);
        QVERIFY(line.Send("wxyz"));
        QVERIFY(WaitQueued(port, 4));
        QCOMPARE(port.ReadBuffer(buf.data(), 4), 4u);
        // A full read writes no end mark: buf[4] keeps 0xEE.
        QCOMPARE(std::string(buf.begin(), buf.begin() + 5), std::string("wxyz\xEE"));

        // Nothing at all: a short read of 0 bytes, the zero at the start.
        buf.fill(0xEE);
        QCOMPARE(port.ReadBuffer(buf.data(), 4), 0u);
        // With no bytes at all, the end mark lands at index 0.
        QCOMPARE(buf[0], std::uint8_t{0});
        QCOMPARE(buf[1], std::uint8_t{0xEE});
    }

    // A read ends once the line has been quiet for more than 15 ms, without
    // waiting for the rest of its total time or for bytes that come later.
    void readBufferEndsWhenTheLinePauses() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QVERIFY(line.Send("AB"));
        // CD comes 300 ms after AB, far past the 15 ms pause, so the read must already have
        // returned.
        std::thread later([&line] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            line.Send("CD");
        });
        std::array<std::uint8_t, 100> buf{};
        const unsigned got = port.ReadBuffer(buf.data(), 100);
        later.join();
        QCOMPARE(got, 2u);
        QCOMPARE(std::string(buf.begin(), buf.begin() + 2), std::string("AB"));
        // CD reached the queue later and was not consumed by the earlier read.
        QVERIFY(WaitQueued(port, 2));
        QCOMPARE(port.BytesWaiting(), 2u);
    }

    void bytesWaitingCountsTheQueue() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QCOMPARE(port.BytesWaiting(), 0u);
        QVERIFY(line.Send("12345"));
        QVERIFY(WaitQueued(port, 5));
        QCOMPARE(port.BytesWaiting(), 5u);
        std::uint8_t byte = 0;
        // Reading one of the five bytes leaves four queued.
        QVERIFY(port.ReadByte(byte));
        QCOMPARE(port.BytesWaiting(), 4u);
    }

    // A line that takes nothing more (the welder's side reads nothing) makes
    // a write give up after about 251 ms without an error.
    void writeToAFullLineGivesUpQuietly() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        QElapsedTimer timer;
        qint64 slowest = 0;
        // Writes fill the pseudo-terminal's buffer, since the master side never reads; the loop
        // stops at the first write that takes 200 ms or more, capped at a million writes.
        for (int i = 0; i < 1000000 && slowest < 200; ++i) {
            timer.start();
            port.WriteByte(0x42);
            slowest = std::max(slowest, timer.elapsed());
        }
        QVERIFY2(slowest >= 200 && slowest < 2000, qPrintable(QString::number(slowest)));
        // Giving up on a full line throws nothing, and the port stays open.
        QVERIFY(port.IsOpen());
    }

    // The far side disappears (an unplugged converter): every transfer
    // reports a failure at once instead of waiting or looping.
    void hungUpLineFails_data() {
        QTest::addColumn<PortOp>("op");
        QTest::addColumn<CommFailure>("failure");
        QTest::newRow("ReadByte") << PortOp([](TCommPort& p) {
            std::uint8_t b;
            p.ReadByte(b);
        }) << CommFailure::Read;
        QTest::newRow("ReadBuffer") << PortOp([](TCommPort& p) {
            std::array<std::uint8_t, 10000> b;
            p.ReadBuffer(b.data(), 10000);
        }) << CommFailure::Read;
        QTest::newRow("BytesWaiting")
            << PortOp([](TCommPort& p) { p.BytesWaiting(); }) << CommFailure::BytesWaiting;
        QTest::newRow("WriteByte")
            << PortOp([](TCommPort& p) { p.WriteByte(1); }) << CommFailure::Write;
    }
    void hungUpLineFails() {
        QFETCH(PortOp, op);
        QFETCH(CommFailure, failure);
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        // Bytes are queued before the hang-up, so the failure must come even with input pending.
        QVERIFY(line.Send("pending"));
        line.pty.HangUp();
        const ECommError e = ErrorOf(op, port);
        QCOMPARE(e.Failure(), failure);
        QCOMPARE(int(e.LastError), EIO);
        // A failed transfer does not close the port; the test closes it itself.
        QVERIFY(port.IsOpen());
        port.Close();
    }

    void hangUpDuringALongRead() {
        PtyLine line;
        TCommPort port;
        OpenCom3(port);
        std::thread unplug([&line] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The hang-up comes 100 ms into the read, well before any total time-out.
            line.pty.HangUp();
        });
        // With nothing arriving, a read of 10000 bytes would wait over 10 s
        // for its total time-out.
        std::array<std::uint8_t, 10000> buf{};
        QElapsedTimer timer;
        timer.start();
        const ECommError e = ErrorOf(
            [&buf](TCommPort& p) { p.ReadBuffer(buf.data(), static_cast<unsigned>(buf.size())); },
            port);
        const qint64 ms = timer.elapsed();
        unplug.join();
        QCOMPARE(e.Failure(), CommFailure::Read);
        QCOMPARE(int(e.LastError), EIO);
        // Ending under 5 s shows the read noticed the hang-up rather than waiting out its
        // time-out.
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    }
};

QTEST_GUILESS_MAIN(TestCommPort)
#include "test_comm_port.moc"
