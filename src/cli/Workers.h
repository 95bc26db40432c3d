#pragma once
// A fixed set of threads, started once, that run the parts of one job at a
// time while the thread that started the job goes on with other work: the
// import converts one batch of rows on them while it reads the next and
// stages the one before.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Workers {
public:
    // As many threads as the machine has cores, at most `most`, at least one.
    static int forCores(int most);

    explicit Workers(int threads);
    // Waits for the job that is running, then ends the threads.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int threads() const { return static_cast<int>(threads_.size()); }

    // Runs job(part) for every part from 0 to parts - 1, each once, on the
    // threads, and returns at once. The job must not throw; whatever it
    // touches must stay alive until wait() returns. The job started before
    // must have been waited for.
    void start(std::function<void(int part)> job, int parts);
    // Returns once every part of the last job started is done.
    void wait();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;  // a job was started, or the threads are to end
    std::condition_variable done_;  // the last part of a job ended
    std::function<void(int)> job_;
    int parts_ = 0;
    int next_ = 0;      // the next part to run
    int finished_ = 0;  // parts done
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
