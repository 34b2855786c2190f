#include "HalvenmoorCore/control/ControlListener.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/UnixSocket.h"

namespace halvenmoor {

namespace {

constexpr std::string_view unreadableRequest = "Couldn't read the request.";
constexpr char acceptThreadName[] = "Halven Moor control";

// Now plus the given seconds, pinned to about 30 years so it can't overflow.
std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
    const double pinned = std::fmin(seconds >= 0 ? seconds : 0, 1e9);
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(pinned));
}

// One accepted connection; whoever holds the last reference closes it, so a
// connection is closed exactly once, answered or not.
class Connection {
  public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }

    // The first answer is written, the rest are ignored. A failed write is
    // ignored too: the peer may have gone.
    void answer(const ControlChannel::Reply& reply) {
        if (answered_.exchange(true)) {
            return;
        }
        (void)sendFully(fd_, reply.line() + "\n");
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    std::atomic<bool> answered_{false};
};

} // namespace

// What the connection threads share with the listener. The gate keeps the
// handler from being called once stop() has returned: stop() closes it and
// waits for calls under way, so whatever the handler refers to may go away
// right after.
struct ControlListener::Shared {
    Shared(Handler handler, Options options) : handler(std::move(handler)), options(options) {}

    Handler handler;
    Options options;

    mutable std::mutex gate;
    mutable std::condition_variable callEnded;
    mutable bool open = false; // guarded by gate
    mutable int calls = 0;     // guarded by gate

    // The handler call this thread is making, if any: a handler that stops
    // its own listener must not wait for itself.
    static thread_local const Shared* callingHere;

    void call(ControlChannel::Request request, Respond respond) const {
        {
            std::lock_guard guard(gate);
            if (!open) {
                return; // stopped: closed unanswered with the last respond
            }
            ++calls;
        }
        const Shared* outer = callingHere;
        callingHere = this;
        try {
            handler(std::move(request), std::move(respond));
        } catch (...) {
            // A handler that throws leaves the connection unanswered; it is
            // closed with the last copy of respond.
        }
        callingHere = outer;
        std::lock_guard guard(gate);
        --calls;
        callEnded.notify_all();
    }

    void setOpen(bool value) const {
        std::unique_lock guard(gate);
        open = value;
        if (!value) {
            const int mine = callingHere == this ? 1 : 0;
            callEnded.wait(guard, [&] { return calls <= mine; });
        }
    }
};

thread_local const ControlListener::Shared* ControlListener::Shared::callingHere = nullptr;

// Reads accepted connections, each on a thread of its own, up to maxThreads
// at once; beyond that they wait their turn. So one slow client never holds
// up another. The threads are detached and own what they use, so the
// listener may be gone while replies are still being written.
struct ControlListener::Pool : std::enable_shared_from_this<Pool> {
    static constexpr int maxThreads = 64;

    struct Job {
        int fd;
        std::chrono::steady_clock::time_point deadline; // for the whole request line
        std::shared_ptr<const Shared> shared;
    };

    std::mutex mutex;
    std::deque<Job> waiting;
    int busy = 0;

    void submit(Job job) {
        std::lock_guard guard(mutex);
        if (busy >= maxThreads) {
            waiting.push_back(std::move(job));
            return;
        }
        try {
            std::thread(&Pool::work, shared_from_this(), job).detach();
            ++busy;
        } catch (const std::system_error&) {
            if (busy == 0) {
                ::close(job.fd); // nobody could read it: dropped unanswered
            } else {
                waiting.push_back(std::move(job));
            }
        }
    }

    static void work(std::shared_ptr<Pool> self, Job job) {
        for (;;) {
            serve(job);
            std::lock_guard guard(self->mutex);
            if (self->waiting.empty()) {
                --self->busy;
                return;
            }
            job = std::move(self->waiting.front());
            self->waiting.pop_front();
        }
    }

    static void serve(const Job& job) {
        const std::shared_ptr<const Shared>& shared = job.shared;
        auto connection = std::make_shared<Connection>(job.fd);
        configureSocket(job.fd, shared->options.timeout);
        // Time spent waiting for a free thread counts too, but a line that
        // arrived meanwhile is still read.
        const auto line = readSocketLine(job.fd, job.deadline);
        if (!line) {
            return; // closed unanswered
        }
        auto request = ControlChannel::Request::read(*line);
        if (!request) {
            connection->answer(ControlChannel::Reply{false, std::string(unreadableRequest)});
            return;
        }
        Respond respond = [connection](ControlChannel::Reply reply) { connection->answer(reply); };
        connection.reset();
        shared->call(std::move(*request), std::move(respond));
    }
};

ControlListener::ControlListener(std::string path, Handler handler)
    : ControlListener(std::move(path), std::move(handler), Options{}) {}

ControlListener::ControlListener(std::string path, Handler handler, Options options)
    : shared_(std::make_shared<const Shared>(std::move(handler), options)), pool_(std::make_shared<Pool>()),
      listener_(std::move(path), PrivateListener::Options{acceptThreadName, options.acceptBackoff},
                [shared = shared_, pool = pool_](int fd, PeerCredentials) {
                    pool->submit(Pool::Job{fd, deadlineAfter(shared->options.timeout), shared});
                }) {}

ControlListener::~ControlListener() {
    stop();
}

void ControlListener::start() {
    if (isListening()) {
        return;
    }
    // Open before the first accept, so no request is turned away.
    shared_->setOpen(true);
    try {
        listener_.start();
    } catch (const PrivateSocketError& error) {
        shared_->setOpen(false);
        switch (error.reason()) {
        case PrivateSocketError::Reason::folder:
            throw ControlFolderError(error.what());
        case PrivateSocketError::Reason::pathTooLong:
            throw ControlChannelError(ControlChannel::Failure::pathTooLong);
        case PrivateSocketError::Reason::broken:
            break;
        }
        throw ControlChannelError(ControlChannel::Failure::broken);
    } catch (const std::system_error&) {
        shared_->setOpen(false);
        throw ControlChannelError(ControlChannel::Failure::broken);
    }
}

void ControlListener::stop() {
    if (!isListening()) {
        return;
    }
    shared_->setOpen(false);
    listener_.stop();
}

} // namespace halvenmoor
