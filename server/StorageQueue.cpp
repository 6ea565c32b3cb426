#include "server/StorageQueue.h"

#include <algorithm>

namespace TorvikServer {

StorageQueue::StorageQueue(Storage& storage, int threads)
    : storage(storage), groups(storage.GroupsCommits()) {
    const int count = groups ? 1 : std::max(1, threads);
    for (int i = 0; i < count; ++i) {
        workers.emplace_back([this] { Work(); });
    }
    if (groups) {
        syncer = std::thread([this] { Sync(); });
    }
}

StorageQueue::~StorageQueue() {
    Join();
}

void StorageQueue::Post(Job job) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(job));
    }
    wake.notify_one();
}

void StorageQueue::AnswerThrough(HandBack through) {
    handBack = std::move(through);
}

void StorageQueue::Join() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    workers.clear();
    // After the workers: the last batches may still owe their sync.
    {
        std::lock_guard lock(syncMutex);
        syncStopping = true;
    }
    syncWake.notify_all();
    if (syncer.joinable()) {
        syncer.join();
    }
}

void StorageQueue::Work() {
    std::vector<Job> jobs;
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) {
            return;  // stopping, and nothing left to run
        }
        const size_t take = groups ? std::min(queue.size(), kMaxBatch) : 1;
        for (size_t i = 0; i < take; ++i) {
            jobs.push_back(std::move(queue.front()));
            queue.pop_front();
        }
        lock.unlock();
        RunBatch(jobs);
        jobs.clear();
        lock.lock();
    }
}

void StorageQueue::RunBatch(std::vector<Job>& jobs) {
    // A backend that cannot open a batch runs each job in its own transactions, as always.
    bool batched = groups && storage.BeginBatch();
    std::vector<Done> done;
    done.reserve(jobs.size());
    for (Job& job : jobs) {
        done.push_back(job());
        if (batched && !storage.BatchIntact()) {
            // An I/O failure took the batch back: the jobs so far lost their writes, the rest
            // start a batch of their own.
            Tell(done, false);
            batched = storage.BeginBatch();
        }
    }
    const bool committed = !batched || storage.EndBatch();
    if (batched && committed && storage.SyncOwed()) {
        {
            std::lock_guard lock(syncMutex);
            owed.push_back(std::move(done));
        }
        syncWake.notify_one();
        return;
    }
    Tell(done, committed);
}

void StorageQueue::Sync() {
    std::vector<std::vector<Done>> batches;
    std::unique_lock lock(syncMutex);
    while (true) {
        syncWake.wait(lock, [this] { return syncStopping || !owed.empty(); });
        if (owed.empty()) {
            return;  // stopping, and nothing owed
        }
        batches.swap(owed);
        lock.unlock();
        // One sync for every batch committed before it.
        const bool synced = storage.SyncCommitted();
        for (std::vector<Done>& done : batches) {
            Tell(done, synced);
        }
        batches.clear();
        lock.lock();
    }
}

void StorageQueue::Tell(std::vector<Done>& done, bool committed) {
    auto tell = [committed](std::vector<Done>& outcomes) {
        for (Done& d : outcomes) {
            if (d) {
                d(committed);
            }
        }
    };
    const bool any = std::any_of(done.begin(), done.end(), [](const Done& d) { return !!d; });
    if (handBack && any) {
        handBack([tell, outcomes = std::move(done)]() mutable { tell(outcomes); });
    } else {
        tell(done);
    }
    done.clear();
}

}  // namespace TorvikServer
