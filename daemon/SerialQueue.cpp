#include "daemon/SerialQueue.h"

#include <pthread.h>

namespace halvenmoor {

SerialQueue::SerialQueue(const std::string& threadName) {
    thread_ = std::thread([this] { run(); });
    ::pthread_setname_np(thread_.native_handle(), threadName.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return; // stopping, and everything posted has run
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr; // its captures die on this thread, before the next job
        lock.lock();
    }
}

} // namespace halvenmoor
