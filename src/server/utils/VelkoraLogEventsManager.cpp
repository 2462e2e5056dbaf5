/*
 * Keeps event records in memory behind one mutex and hands them out for sending, either drained as
 * one flat list or as batches under their own ids. Batches given back after a failed send wait in
 * returned_ ahead of the loose records in loggedEvents_, and every drain or copy lists returned_
 * first. takeBatch hands out a given-back batch before it makes a new one, and the two put-back
 * methods restore what a failed send took.
 */
#include "server/utils/VelkoraLogEventsManager.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>

#include "platform/foundation/RunLoop.h"
#include "server/utils/RequestText.h"

namespace velkora {

VelkoraLogEventsManager& VelkoraLogEventsManager::instance() {
    static VelkoraLogEventsManager manager;
    return manager;
}

void VelkoraLogEventsManager::logEvent(std::string_view event) {
    // Whole seconds, the fraction cut off.
    double now = foundation::RunLoop::main().now();
    // A non-finite clock reading is logged as 0; a reading of 12.9 gives the record "tap;12".
    auto seconds = static_cast<int64_t>(std::isfinite(now) ? std::trunc(now) : 0);
    std::string record(event);
    record += ';';
    record += std::to_string(seconds);
    // The lock is taken only after the record is built, so the clock call and string work stay
    // outside it.
    std::lock_guard lock(mutex_);
    loggedEvents_.push_back(std::move(record));
}

std::string VelkoraLogEventsManager::escapedLoggedEvents(const std::vector<std::string>& records) {
    std::string joined;
    for (size_t i = 0; i < records.size(); ++i) {
        // The separator goes only between records: ["a;1","b;2"] joins to "a;1|b;2" before
        // escaping.
        if (i) joined += '|';
        joined += records[i];
    }
    return escapeRequestValue(joined);
}

std::string VelkoraLogEventsManager::loggedEventsAsString() {
    return escapedLoggedEvents(takeLoggedEvents());
}

std::vector<std::string> VelkoraLogEventsManager::takeLoggedEvents() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> records;
    for (auto& batch : returned_)
        records.insert(records.end(), std::make_move_iterator(batch.records.begin()),
                       std::make_move_iterator(batch.records.end()));
    // Given-back batches drain here once, and their ids are dropped with them.
    returned_.clear();
    records.insert(records.end(), std::make_move_iterator(loggedEvents_.begin()),
                   std::make_move_iterator(loggedEvents_.end()));
    loggedEvents_.clear();
    return records;
}

VelkoraLogEventsManager::Batch VelkoraLogEventsManager::takeBatch() {
    std::lock_guard lock(mutex_);
    if (!returned_.empty()) {
        Batch batch = std::move(returned_.front());
        returned_.pop_front();
        return batch;
    }
    Batch batch;
    if (loggedEvents_.empty()) return batch;
    // The swap leaves loggedEvents_ empty, so the next logEvent starts the next batch.
    batch.records.swap(loggedEvents_);
    // Unique for this device's process: a random part drawn once, and the count of batches made.
    static const uint64_t kProcessPart = [] {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ uint64_t(device());
    }();
    char id[40];
    // The id is 16 hex digits, a dash and the batch count, which fit the 40 bytes; the first
    // batch's id ends in "-1".
    std::snprintf(id, sizeof id, "%016llx-%llu", static_cast<unsigned long long>(kProcessPart),
                  static_cast<unsigned long long>(++batchesMade_));
    batch.id = id;
    return batch;
}

void VelkoraLogEventsManager::putBackBatch(Batch batch) {
    // An empty batch is not queued, so returned_ holds only batches with records.
    if (batch.empty()) return;
    std::lock_guard lock(mutex_);
    // Batches go again in the order they were first sent.
    returned_.push_back(std::move(batch));
}

void VelkoraLogEventsManager::putBackLoggedEvents(std::vector<std::string> records) {
    if (records.empty()) return;
    std::lock_guard lock(mutex_);
    // The returned records are older than anything logged since they were taken.
    records.insert(records.end(), std::make_move_iterator(loggedEvents_.begin()),
                   std::make_move_iterator(loggedEvents_.end()));
    // Given-back ["a","b"] with ["c"] logged meanwhile leaves ["a","b","c"].
    loggedEvents_.swap(records);
}

// Copies without draining, in the order takeLoggedEvents would return them.
std::vector<std::string> VelkoraLogEventsManager::loggedEvents() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> records;
    for (const auto& batch : returned_)
        records.insert(records.end(), batch.records.begin(), batch.records.end());
    records.insert(records.end(), loggedEvents_.begin(), loggedEvents_.end());
    return records;
}

} // namespace velkora
