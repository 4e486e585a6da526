#pragma once

// A TCP proxy on the loopback between PostgreSQL clients and a server, run on
// a thread of its own: it stands for the network between a school's program
// and its database server, and it counts what the clients send.
//
// The delay holds back every piece a client sends, as one read from the
// client's socket, for the given time before the server gets it; the server's
// answers pass at once. So each round trip takes the delay longer, as across
// a network with that round-trip time, and a result streams as fast as the
// server sends it.
//
// The counting reads the frontend protocol (version 3): the untyped start-up
// messages, then one type byte and a length per message. A statement is a
// Query message (simple protocol) or a Parse message (extended protocol), as
// each is one statement text the server plans; its text decides its kind.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DelayProxy {
public:
    // What a statement does, told from its text (a test of words, not a
    // parse: the texts are written out to be read when in doubt).
    enum Kind {
        // Reads the server's catalogue (pg_catalog, information_schema) for
        // the client: the driver's answer to a table or column look-up.
        kLookUp,
        // The driver describing the table of a result it received (its
        // columns, by the table's oid), on its own.
        kDescribe,
        // Session and driver set-up: SET, SHOW, transaction commands, and the
        // driver's own reads of the server's settings and types.
        kSetUp,
        // Everything else: the SELECTs of the school's data.
        kData,
        kKinds,
    };

    struct Counts {
        long connections = 0;
        // Frontend protocol messages, the start-up ones included.
        long messages = 0;
        // Reads the proxy took from the clients: each is a piece the client
        // sent and then waited on, so each cost the delay once.
        long sends = 0;
        long long bytesSent = 0;
        long long bytesReceived = 0;
        long statements[kKinds] = {};
        // Every statement's text, in the order sent.
        std::vector<std::string> texts;

        long AllStatements() const {
            return statements[kLookUp] + statements[kDescribe] + statements[kSetUp] + statements[kData];
        }
    };

    // Listens on 127.0.0.1:listenPort and forwards to 127.0.0.1:serverPort.
    // Exits the process with a message when the port cannot be had.
    DelayProxy(int listenPort, int serverPort);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    void SetDelay(std::chrono::microseconds delay);
    // Waits until every connection accepted so far has closed (a client that
    // ended has closed its sockets, but the proxy may not have seen it yet),
    // then returns the counts since the last call and starts anew.
    Counts Take();

    static Kind KindOf(const std::string& statement);

private:
    struct Connection;
    void Loop();
    void Close(Connection& connection);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int serverPort_ = 0;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable closed_;
    std::chrono::microseconds delay_{0};
    bool stop_ = false;
    long open_ = 0;
    Counts counts_;
};
