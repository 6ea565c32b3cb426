#pragma once
// The workers that run requests calling the database, off the network threads. On a backend that
// groups commits (SQLite's one writer) a worker takes every job waiting, runs them in one
// transaction and tells each its outcome only after the commit: one disk sync for many writes,
// and no answer sent before its write is on the disk. The sync a durable batch owes runs on a
// thread of its own, so a slow disk holds back the answers that wait for it and nothing else.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/Storage.h"

namespace TorvikServer {

class StorageQueue {
public:
    // Called once the job's writes are committed (true), or lost with a commit that failed.
    using Done = std::function<void(bool committed)>;
    // Runs the job's calls to the database; what it returns is told the outcome.
    using Job = std::function<Done()>;

    // Runs a batch's outcomes where the answers go out; without one they run on the worker.
    using HandBack = std::function<void(std::function<void()>)>;

    // The most jobs one commit takes: a bound on how long the first of them waits.
    static constexpr size_t kMaxBatch = 128;

    StorageQueue(Storage& storage, int threads);
    ~StorageQueue();
    StorageQueue(const StorageQueue&) = delete;
    StorageQueue& operator=(const StorageQueue&) = delete;

    void Post(Job job);
    // Before any job is posted: each batch's outcomes then go to the network threads at once,
    // one wake-up for a batch rather than one for each answer.
    void AnswerThrough(HandBack handBack);
    // Runs what is queued, then stops the workers.
    void Join();

private:
    void Work();
    void RunBatch(std::vector<Job>& jobs);
    void Sync();
    void Tell(std::vector<Done>& done, bool committed);

    Storage& storage;
    const bool groups;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::vector<std::thread> workers;

    std::mutex syncMutex;
    std::condition_variable syncWake;
    std::vector<std::vector<Done>> owed;  // committed batches whose answers wait for a sync
    bool syncStopping = false;
    std::thread syncer;
    HandBack handBack;
};

}  // namespace TorvikServer
