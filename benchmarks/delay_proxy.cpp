/*
 * Relays loopback connections to a server on another port, holding back what clients send by a
 * settable delay and counting traffic and SQL statements. One thread runs Loop, which accepts
 * clients, queues each read as a Piece with a due time and writes it to the other socket once due.
 * FrontendParser splits the client's bytes into protocol messages for the counts without altering
 * what is forwarded. SetDelay and Take run on the caller's thread, so mutex_ guards the delay, the
 * counts, the stop flag and the number of open connections.
 */
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <regex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadSize = 64 * 1024;
// Past this much unsent in one direction the proxy stops reading its source,
// so a large result waits in the server's socket, not in the proxy.
constexpr size_t kMaxQueued = 1024 * 1024;
// How long Take waits for clients to disconnect before it ends the program.
constexpr std::chrono::seconds kCloseWait{30};
// Codes of the untyped requests a client may send before its start-up message.
constexpr unsigned kSslRequest = 80877103;
constexpr unsigned kGssEncRequest = 80877104;

// Prints the text for errno, so it has to be called before another system call can change that
// value. It ends the whole process, from whichever thread calls it.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "delay proxy: %s: %s\n", message.c_str(), std::strerror(errno));
    std::exit(1);
}

sockaddr_in Loopback(int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Small pieces go out at once: Nagle's algorithm would hold one back until
// the last is acknowledged, which the delay makes slow.
void Tune(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // One thread serves all connections, so a read or write that blocked would stall the others.
    // The present flags are read first in order to keep them.
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
}

unsigned BigEndian32(const char* bytes) {
    // Unsigned bytes prevent sign extension of values above 127. The bytes 04 D2 16 2F give
    // 80877103, the code of an SSL request.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (unsigned{b[0]} << 24) | (unsigned{b[1]} << 16) | (unsigned{b[2]} << 8) | unsigned{b[3]};
}

struct Piece {
    Clock::time_point due;
    std::string bytes;
    // Bytes of this piece already sent; a short write leaves the piece at the front and continues
    // from here.
    size_t written = 0;
};

// One direction of a connection: what was read from one socket and waits to
// be written to the other.
struct Direction {
    std::deque<Piece> queue;
    // Unsent bytes over all pieces. It must follow every append, write and clear of the queue, or
    // Readable would stop reading too early or too late.
    size_t queued = 0;
    bool ended = false;

    // The limit is tested before a read, so one read of up to 64 KiB can still go past it.
    bool Readable() const { return !ended && queued < kMaxQueued; }
    // Looking at the front is enough, because pieces leave in arrival order. After the delay is
    // lowered, a newer piece may have an earlier time, but it still waits behind the older one.
    bool Due(Clock::time_point now) const { return !queue.empty() && queue.front().due <= now; }
    bool Drained() const { return ended && queue.empty(); }
};

// The client's side of the protocol, message by message.
class FrontendParser {
public:
    // Reads can split messages at any byte, so an incomplete tail stays in pending_ for the next
    // call. The caller holds the proxy's mutex, since counts is shared.
    void Feed(const char* data, size_t size, DelayProxy::Counts& counts) {
        if (broken_)
            return;
        pending_.append(data, size);
        size_t at = 0;
        for (;;) {
            // A start-up message is just a 4-byte length and its body; later messages have a type
            // byte in front.
            const size_t header = startup_ ? 4 : 5;
            if (pending_.size() - at < header)
                break;
            const unsigned length = BigEndian32(pending_.data() + at + header - 4);
            // The length includes its own four bytes, so a smaller value means the parser has lost
            // its place. It stops counting for this connection, while the bytes are still
            // forwarded.
            if (length < 4) {
                broken_ = true;
                return;
            }
            // The type byte is not part of the length: a typed message with length 13 takes 5 - 4
            // + 13 = 14 bytes.
            const size_t total = header - 4 + length;
            if (pending_.size() - at < total)
                break;
            const char* message = pending_.data() + at;
            ++counts.messages;
            if (startup_) {
                const unsigned code = length >= 8 ? BigEndian32(message + 4) : 0;
                // After an encryption request another untyped message follows, so the parser stays
                // in the start-up state; any other code ends it.
                startup_ = code == kSslRequest || code == kGssEncRequest;
            } else if (message[0] == 'Q' || message[0] == 'P') {
                const char* body = message + 5;
                const char* end = message + total;
                // A Parse message names its statement before the text.
                if (message[0] == 'P')
                    body = std::find(body, end, '\0') + 1;
                // Without a zero byte after the name, body lies one past the end and the message
                // adds no statement.
                if (body < end) {
                    std::string text(body, std::find(body, end, '\0'));
                    ++counts.statements[DelayProxy::KindOf(text)];
                    counts.texts.push_back(std::move(text));
                }
            }
            at += total;
        }
        pending_.erase(0, at);
    }

private:
    std::string pending_;
    bool startup_ = true;
    bool broken_ = false;
};

}  // namespace

// Lives in Loop's list, which the proxy thread alone touches. Close releases both sockets, so an
// entry must be erased right after it.
struct DelayProxy::Connection {
    int client = -1;
    int server = -1;
    Direction up;    // client to server, held back
    Direction down;  // server to client
    FrontendParser parser;
};

DelayProxy::DelayProxy(int listenPort, int serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(listenPort);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0)
        Fail("cannot listen on 127.0.0.1:" + std::to_string(listenPort));
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        Fail("no pipe");
    // Started last, because Loop uses the listener and the pipe at once.
    thread_ = std::thread([this] { Loop(); });
}

DelayProxy::~DelayProxy() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is set before the byte is written, so the awakened loop is sure to see it. The
        // descriptors are closed after the join, as the thread polls them until then.
        stop_ = true;
    }
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

// Applies to data read in later rounds of Loop; queued pieces keep the time they were given.
void DelayProxy::SetDelay(std::chrono::microseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = delay;
}

DelayProxy::Counts DelayProxy::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting for the last connection to close makes sure its final bytes are counted. The wait
    // releases the mutex, which Loop needs in order to get there.
    if (!closed_.wait_for(lock, kCloseWait, [this] { return open_ == 0; })) {
        // A timeout sets no errno, so an old value would add a misleading reason to the message.
        errno = 0;
        Fail("a client's connection stayed open");
    }
    Counts counts = std::move(counts_);
    // A moved-from object need not be empty, so the counts are reset explicitly for the next
    // measurement.
    counts_ = Counts();
    return counts;
}

DelayProxy::Kind DelayProxy::KindOf(const std::string& statement) {
    std::string lower(statement);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t start = lower.find_first_not_of(" \t\r\n(");
    const size_t end = lower.find_first_of(" \t\r\n;", start);
    // Without a delimiter after the word, end is npos and substr stops at the end of the text, so
    // a bare commit is still recognised. Blank text gives an empty word.
    const std::string word = start == std::string::npos ? std::string() : lower.substr(start, end - start);
    static const char* const session[] = {"set",     "show",     "begin",      "start",   "commit", "end",
                                          "rollback", "savepoint", "release", "deallocate", "discard", "reset"};
    for (const char* w : session)
        if (word == w)
            return kSetUp;
    // A comparison with a number, as in c.oid = 16384, concerns one known table; c.oid =
    // a.attrelid does not match. The text is already in lower case here.
    static const std::regex describe(R"(\bc\.oid\s*=\s*[0-9])");
    // Must come before the pg_ test below, which pg_catalog. would match as well.
    if (lower.find("pg_catalog.") != std::string::npos || lower.find("information_schema") != std::string::npos)
        return std::regex_search(lower, describe) ? kDescribe : kLookUp;
    if (lower.find("pg_") != std::string::npos || lower.find("current_schema") != std::string::npos)
        return kSetUp;
    return kData;
}

void DelayProxy::Close(Connection& connection) {
    close(connection.client);
    close(connection.server);
    // Take may be waiting for open_ to reach 0, so the count changes under the lock and the waiter
    // is notified.
    std::lock_guard<std::mutex> lock(mutex_);
    --open_;
    closed_.notify_all();
}

void DelayProxy::Loop() {
    std::list<Connection> connections;
    std::vector<char> buffer(kReadSize);
    for (;;) {
        std::chrono::microseconds delay;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_)
                break;
            delay = delay_;
        }
        Clock::time_point now = Clock::now();
        // What to wait for: the listener, the wake-up pipe, and per connection
        // its two sockets, readable while their queue has room, writable
        // while the other direction has a piece due.
        std::vector<pollfd> fds = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        Clock::time_point nextDue = Clock::time_point::max();
        for (Connection& c : connections) {
            fds.push_back({c.client, static_cast<short>((c.up.Readable() ? POLLIN : 0) |
                                                        (c.down.Due(now) ? POLLOUT : 0)),
                           0});
            fds.push_back({c.server, static_cast<short>((c.down.Readable() ? POLLIN : 0) |
                                                        (c.up.Due(now) ? POLLOUT : 0)),
                           0});
            // Server data is due as soon as it is read, so just the client's direction needs a
            // timer. Pieces already due wait for a writable socket instead; counting them here
            // would make the loop spin.
            if (!c.up.queue.empty() && !c.up.Due(now))
                nextDue = std::min(nextDue, c.up.queue.front().due);
        }
        timespec timeout = {1, 0};
        if (nextDue != Clock::time_point::max()) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(nextDue - now).count();
            // ppoll takes nanoseconds, so short delays are not rounded to whole milliseconds: 1500
            // microseconds become 0 seconds and 1500000 nanoseconds.
            timeout = {static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        }
        if (ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR)
            Fail("poll failed");
        now = Clock::now();

        if (fds[1].revents & POLLIN) {
            char drain[16];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = Loopback(serverPort_);
                // Connects while the socket is still blocking. After Tune, connect could return
                // with EINPROGRESS, which would count as a failure here.
                if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                    Fail("cannot reach the server at 127.0.0.1:" + std::to_string(serverPort_));
                Tune(client);
                Tune(server);
                Connection& c = connections.emplace_back();
                c.client = client;
                c.server = server;
                std::lock_guard<std::mutex> lock(mutex_);
                ++open_;
                ++counts_.connections;
            }
        }

        // Entries 0 and 1 are the listener and the pipe, so each connection has two entries from 2
        // on. The index advances after an erase too, because fds keeps its size. A client accepted
        // in this round lies beyond the end and is treated as having no events.
        size_t at = 2;
        for (auto it = connections.begin(); it != connections.end(); at += 2) {
            Connection& c = *it;
            const bool known = at + 1 < fds.size();
            const short clientEvents = known ? fds[at].revents : 0;
            const short serverEvents = known ? fds[at + 1].revents : 0;
            auto receive = [&](int from, Direction& direction, bool up) {
                const ssize_t n = read(from, buffer.data(), buffer.size());
                if (n > 0) {
                    // With a delay of 0 the piece is due at this same moment, and the send below
                    // passes it on in this round.
                    direction.queue.push_back({up ? now + delay : now, std::string(buffer.data(), size_t(n))});
                    direction.queued += size_t(n);
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (up) {
                        ++counts_.sends;
                        counts_.bytesSent += n;
                        c.parser.Feed(buffer.data(), size_t(n), counts_);
                    } else {
                        counts_.bytesReceived += n;
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    // Stops further reading, but the queue is kept so that what was read before is
                    // still delivered.
                    direction.ended = true;
                }
            };
            auto send = [&](int to, Direction& direction) {
                while (direction.Due(now)) {
                    Piece& piece = direction.queue.front();
                    const ssize_t n = write(to, piece.bytes.data() + piece.written, piece.bytes.size() - piece.written);
                    if (n < 0) {
                        if (errno != EAGAIN && errno != EINTR) {
                            // The peer is gone: nothing more can reach it.
                            direction.ended = true;
                            direction.queue.clear();
                            direction.queued = 0;
                        }
                        return;
                    }
                    piece.written += size_t(n);
                    direction.queued -= size_t(n);
                    if (piece.written < piece.bytes.size())
                        return;
                    direction.queue.pop_front();
                }
            };
            // poll reports a hang-up or error even when it was not asked for; the read then finds
            // the end or the failure.
            if (clientEvents & (POLLIN | POLLHUP | POLLERR))
                receive(c.client, c.up, true);
            if (serverEvents & (POLLIN | POLLHUP | POLLERR))
                receive(c.server, c.down, false);
            // A piece may have come due during the wait: try it at once (a
            // full socket answers EAGAIN and is waited for as writable).
            send(c.server, c.up);
            send(c.client, c.down);
            // Either side gone, and what it sent delivered: the other side
            // learns of it as it would without the proxy, by the close.
            if (c.up.Drained() || c.down.Drained()) {
                Close(c);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    // On shutdown the pieces still queued are dropped, and each Close lowers open_ for the
    // connection it ends.
    for (Connection& c : connections)
        Close(c);
}
