// What the user does in the kit's screens, kept in memory as "event;seconds" records until the next
// update poll carries them to the service.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velkora {

class VelkoraLogEventsManager {
public:
    static VelkoraLogEventsManager& instance();

    // Appends "<event>;<whole seconds since 1970>" at the main run loop's time. Any thread may log.
    void logEvent(std::string_view event);

    // Drains every record: joined with "|" and escaped for a request. Empty when nothing was logged.
    std::string loggedEventsAsString();

    // The poll's way: take the records, send them (escapedLoggedEvents), and put them back in front of
    // anything logged meanwhile when the request fails, so that nothing is lost.
    std::vector<std::string> takeLoggedEvents();
    void putBackLoggedEvents(std::vector<std::string> records);
    static std::string escapedLoggedEvents(const std::vector<std::string>& records);

    // A copy of the records not yet drained (a failed poll's batch among them).
    std::vector<std::string> loggedEvents() const;

    // What one poll carries: records under an id of their own. The service stores a batch of an id once,
    // so a poll sent again after its answer was lost, or a batch sent again with the next poll, lands once.
    struct Batch {
        std::string id;
        std::vector<std::string> records;
        bool empty() const { return records.empty(); }
    };
    // The oldest batch a failed poll gave back, unchanged and under its own id (what was logged since
    // waits for a later poll); else every record logged, under a new id. Empty when nothing waits.
    Batch takeBatch();
    // A failed poll's batch: sent again as it was, before anything logged since.
    void putBackBatch(Batch batch);

private:
    VelkoraLogEventsManager() = default;

    mutable std::mutex mutex_;
    std::deque<Batch> returned_;
    std::vector<std::string> loggedEvents_;
    uint64_t batchesMade_ = 0;
};

} // namespace velkora
