#pragma once
// A layer over SQLite's own file layer that gathers what a transaction appends to its write-ahead
// log into one write. SQLite writes each page of the log as two calls (its 24-byte frame header,
// then the page), and a batch of logins writes hundreds of pages: a commit becomes a few calls
// instead of hundreds. Nothing waits in the buffer past the write of a commit's last frame, which
// is where a failure can still fail the commit, and before any reader can be told of its frames;
// reads, syncs and size queries see the buffered bytes written first.

namespace TorvikServer {

class SqliteLogVfs {
public:
    // The name to open a database with (sqlite3_open_v2's last argument); registered with SQLite
    // on the first call. Null when it cannot be.
    static const char* Name();
};

}  // namespace TorvikServer
