#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace halvenmoor {

// One worker thread that runs the jobs posted to it one after another, in the
// order they were posted. Posting never waits for a job.
//
// Destroying the queue runs the jobs already posted, then joins the thread;
// a job posted from inside a job during that time still runs. A job must not
// throw: nothing could hear of the failure, so an escaping exception ends the
// program.
class SerialQueue {
  public:
    // The thread's name (15 characters at most) shows in the system's tools.
    explicit SerialQueue(const std::string& threadName);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> job);

    // Whether the caller runs on this queue's thread.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace halvenmoor
